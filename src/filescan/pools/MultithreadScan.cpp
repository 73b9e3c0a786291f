#include "filescan/pools/MultithreadScan.h"

#include <boost/system/system_error.hpp>
#include <exception>
#include <new>
#include <utility>

#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/rescan/DeferScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/io/CLFAIoObject.h"
#include "utility/kitCommon/volume/DriveInfo.h"

namespace oxel {
namespace {

/// How long the enumerating thread waits for the workers before it looks again for a stop.
constexpr DWORD WAIT_STEP_MS = 3000;

std::uint32_t BufferCountFor(std::uint32_t configured) {
    constexpr std::uint32_t fewest = 2;
    constexpr std::uint32_t most = 50;
    constexpr std::uint32_t fallback = 5;
    return configured < fewest || configured > most ? fallback : configured;
}

}  // namespace

MultithreadScan::MultithreadScan(const ManualFileScanner& scanner, bool sortsByCluster)
    : m_scanner(scanner),
      m_sortsByCluster(sortsByCluster),
      m_batchSize(g_cSCMGSystemConfig.multiThreadLcnThreshold),
      m_shared(scanner) {}

Status MultithreadScan::Init(const std::optional<Requester>& requester) {
    const std::uint32_t bufferCount = BufferCountFor(g_cSCMGSystemConfig.multiThreadBufferCount);
    try {
        m_buffers.emplace(bufferCount, g_cSCMGSystemConfig.multiThreadBufferSize);
        m_pool = std::make_unique<CASIOServiceHelper>(WorkerCountFor(g_cSCMGSystemConfig.multiThreadThreadCount),
                                                      bufferCount, requester);
    } catch (const std::exception&) {
        LOG_ERROR << "create asio service helper fail.";
        return OXEL_ERR_INIT_FAILED;
    }
    if (Failed(m_pool->Init(GetThreadPriority(GetCurrentThread())))) {
        LOG_ERROR << "init asio service helper fail.";
        return OXEL_ERR_INIT_FAILED;
    }
    if (m_sortsByCluster) {
        GetLfaFunctionTable(m_lfa, m_scanner.Param().lfa);
    }
    return OXEL_SUCCESS;
}

Status MultithreadScan::AddFile(const FileItem& file) {
    if (!m_sortsByCluster) {
        return DispatchFile(file);
    }
    std::uint64_t firstCluster = 0;
    std::uint32_t extentCount = 0;
    DriveInfo(&m_lfa.table).GetFileExtents(file.path.c_str(), firstCluster, extentCount);
    if (!m_batch.try_emplace(firstCluster, file).second) {
        m_sideList.push_back(file);
    }
    return BatchedCount() >= m_batchSize ? FlushBatch() : OXEL_SUCCESS;
}

PoolOutcome MultithreadScan::Drain() {
    PoolOutcome outcome;
    if (BatchedCount() != 0 && !m_shared.IsEnding()) {
        outcome.read = FlushBatch();
    }
    if (!m_pool->IdleEvent().Wait()) {
        std::ignore = m_pool->Stop();  // The state is final only when no task is left.
    }
    outcome.scan = m_shared.State();
    outcome.lastFile = m_shared.LatestFailureIfOf(m_taskCount);
    // A stop that reaches a worker inside the engine comes back as a break.
    if (outcome.scan == OXEL_KORA_BREAK_ERR && m_scanner.Param().control->IsStopped()) {
        outcome.scan = OXEL_MANUAL_SCAN_STOPPED;
    }
    return outcome;
}

Status MultithreadScan::FlushBatch() {
    std::vector<FileItem> files;
    files.reserve(BatchedCount());
    for (auto& [cluster, file] : m_batch) {
        files.push_back(std::move(file));
    }
    files.insert(files.end(), std::move_iterator(m_sideList.begin()), std::move_iterator(m_sideList.end()));
    m_batch.clear();
    m_sideList.clear();

    Status status = OXEL_ERR_FAIL;
    for (FileItem& file : files) {
        status = DispatchFile(std::move(file));
        if (status == OXEL_MANUAL_SCAN_STOPPED) {
            LOG_WARNING << "get stop error code. err:" << Decimal(ToUnderlying(status));
            break;
        }
    }
    return status;
}

Status MultithreadScan::DispatchFile(FileItem file) {
    Status status = WaitForFreeSlot();
    if (status == OXEL_SUCCESS) {
        BufferLease content = PreReadFile(file);
        status = PostTask(std::move(file), std::move(content));
    }
    if (Failed(status)) {
        m_shared.NoteDroppedFile(status);
    }
    return status;
}

Status MultithreadScan::WaitForFreeSlot() const {
    DWORD waited = WAIT_TIMEOUT;
    while (waited == WAIT_TIMEOUT) {
        if (m_scanner.Param().control->IsStopped() || m_shared.State() == OXEL_KORA_BREAK_ERR) {
            return OXEL_MANUAL_SCAN_STOPPED;
        }
        waited = WaitForSingleObject(m_pool->SlotFreeEvent().Get(), WAIT_STEP_MS);
    }
    return waited == WAIT_OBJECT_0 ? OXEL_SUCCESS : OXEL_ERR_FAIL;
}

BufferLease MultithreadScan::PreReadFile(const FileItem& file) {
    const ParamStartScan& param = m_scanner.Param();
    const RequesterScope asReader = m_scanner.ActAsReaderOf(file, "Fail to call RevertToSelfIfNeed asResult: ");
    CLFAIoObject io(param.lfa, file.path, m_scanner.LfaModeFor(file));
    if (const Status status =
            AddDeferScanTask(g_pScanManager->Organizer(), io.GetLastError(), param.Task(), file.path.c_str());
        Failed(status)) {
        LOG_WARNING << "addDeferScanTaskIfNeeded failed. ret = " << status;
    }
    if (Failed(io.GetStatus())) {
        LOG_WARNING << "crete lfa io fail. file name:" << file.path << " err:" << io.GetStatus();
        return nullptr;
    }
    return m_buffers->Fill(io);
}

Status MultithreadScan::PostTask(FileItem file, BufferLease content) {
    try {
        auto task = std::make_shared<CASIOFileScanHandler>(m_shared, *m_pool, ++m_taskCount, std::move(file),
                                                           std::move(content));
        m_pool->Post([task = std::move(task)] { task->ScanFile(); });
        return OXEL_SUCCESS;
    } catch (const std::bad_alloc&) {
        LOG_ERROR << "crete asio file scan handler failed. no memory to allocate.";
    } catch (const boost::system::system_error& error) {
        LOG_ERROR << "Fail to post handler to io service. Error code:" << error.code().value()
                  << " Error message:" << error.what();
    }
    return OXEL_ERR_FAIL;
}

}  // namespace oxel
