/*
 * Scans one file of a multi-thread manual scan on a pool worker and keeps the outcome that the
 * tasks share. A task first asks whether the scan may go on, then fetches its thread's engine
 * context, hands the file to the scanner and sorts the status. A break ends the scan, a failure is
 * kept under the task's number, and a dropped file marks the scan as a whole. The shared state is
 * atomic, while the failure and the contexts each have their own lock.
 */
#include "filescan/pools/ASIOFileScanHandler.h"

#include <new>

#include "platform/Log.h"
#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

constexpr std::string_view BREAK_TEXT = "get OXEL_KORA_BREAK_ERR, stop manual scan. file:";

}  // namespace

MultiThreadIoContext::~MultiThreadIoContext() {
    for (const auto& [threadId, context] : m_contexts) {
        if (const Status status = context->DeInitKora(); Failed(status)) {
            LOG_WARNING << "deinit kora fail. err:" << status;
        }
    }
}

bool MultiThreadIoContext::IsEnding() const {
    const Status state = m_state;
    return state == OXEL_MANUAL_SCAN_STOPPED || state == OXEL_KORA_BREAK_ERR;
}

void MultiThreadIoContext::NoteDroppedFile(Status reason) {
    Status good = OXEL_SUCCESS;
    // Swaps only while the state is still a success, so the first reason stays: after
    // OXEL_ERR_OUT_OF_MEMORY, a later OXEL_ERR_FAIL changes nothing.
    m_state.compare_exchange_strong(good, reason);
}

void MultiThreadIoContext::NoteFailedFile(std::uint64_t taskNumber, Status status) {
    const std::scoped_lock lock(m_failureLock);
    // Workers finish out of order, so the numbers are compared: if task 7 fails and then task 5,
    // the failure of 7 stays. The initial 0 loses to any task.
    if (taskNumber > m_failedTask) {
        m_failedTask = taskNumber;
        m_failure = status;
    }
}

Status MultiThreadIoContext::LatestFailureIfOf(std::uint64_t taskNumber) {
    const std::scoped_lock lock(m_failureLock);
    return m_failedTask == taskNumber ? m_failure : OXEL_SUCCESS;
}

Status MultiThreadIoContext::WorkerContext(KoraContext& context) {
    const std::scoped_lock lock(m_contextLock);
    const DWORD threadId = GetCurrentThreadId();
    auto own = m_contexts.find(threadId);
    if (own == m_contexts.end()) {
        auto opened = std::make_unique<FileEngineContext>(m_scanner.Param());
        // A context that fails to open is not put in the map, so the worker's next file tries
        // again.
        if (const Status status = opened->InitKoraForWorker(); Failed(status)) {
            return status;
        }
        own = m_contexts.emplace(threadId, std::move(opened)).first;
    }
    context = own->second->Handle();
    return OXEL_SUCCESS;
}

void CASIOFileScanHandler::ScanFile() {
    if (!MayScan()) {
        return;
    }
    g_pScanManager->SmartSleep().PausePoolWorker();
    try {
        if (const Status dropped = Scan(); Failed(dropped)) {
            m_shared.NoteDroppedFile(dropped);
        }
    } catch (const std::bad_alloc&) {
        m_shared.NoteDroppedFile(OXEL_ERR_OUT_OF_MEMORY);
    } catch (...) {
        m_shared.NoteDroppedFile(OXEL_ERR_FAIL);
        throw;  // The pool logs it.
    }
}

bool CASIOFileScanHandler::MayScan() {
    if (!m_shared.Scanner().Param().control->MayContinue()) {
        m_shared.End(OXEL_MANUAL_SCAN_STOPPED);
        LOG_WARNING << "manual scan is stopped. drop this scan file. file:" << m_file.path;
        return false;
    }
    // Only a break counts here. After a mere drop the state is a failure too, but the remaining
    // files are still scanned.
    if (m_shared.State() == OXEL_KORA_BREAK_ERR) {
        LOG_WARNING << BREAK_TEXT << m_file.path;
        return false;
    }
    return true;
}

/// Fails only when the file never reached the engine, though the engine wanted it.
Status CASIOFileScanHandler::Scan() {
    KoraContext context = 0;
    if (const Status status = m_shared.WorkerContext(context); Failed(status)) {
        LOG_ERROR << "Fail to get kora context. err:" << status;
        // This status is not a drop: the file stays unscanned, and the scan can still end as a
        // success.
        return status == OXEL_ERR_SCAN_LEVEL_ZERO ? OXEL_SUCCESS : status;
    }

    const ScanBuffer buffer = m_content ? ScanBuffer{m_content->Bytes(), true} : ScanBuffer{};
    const Status status = m_shared.Scanner().ManualKoraScanFile(m_file, context, buffer);
    if (status == OXEL_KORA_BREAK_ERR) {
        LOG_WARNING << BREAK_TEXT << m_file.path;
        m_shared.End(OXEL_KORA_BREAK_ERR);
    } else if (Failed(status)) {
        LOG_ERROR << SCAN_FAILURE_TEXT << m_file.path << ", Error code: " << status;
        if (!IsScanSuccess(status)) {
            m_shared.NoteFailedFile(m_number, status);
        }
    }
    return OXEL_SUCCESS;
}

}  // namespace oxel
