/*
 * Runs the life of the right-click scan cache. Initialize makes the events and the cache, but the
 * upkeep starts only when BeginScan meets a right-click scan that qualifies: it registers the
 * purge handler, the first purge and the file observer, and starts the thread. A scan gets the
 * cache only while file changes are listened for. A purge drops expired records and, while the
 * chain is armed and not stopped, asks for the next. The start-stop lock orders starts and stops,
 * the purge lock guards the chain.
 */
#include "scanmanager/rightclick/RClkScanCacheControl.h"

#include <kitInstallation.h>
#include <windows.h>

#include <new>
#include <tuple>
#include <utility>

#include "platform/Log.h"
#include "platform/abi/module/ScanRequest.h"
#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/rightclick/RClkRegistration.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel {
namespace {

/// Each module has a folder, named by its id, below the installation's backup folder.
WString MakeCacheFolder() {
    WString folder;
    // The two sources are joined differently: the variable is taken to end in a backslash, the
    // installed folder not to. "C:\P\" from the one and "C:\P" from the other both give
    // "C:\P\backup\11\".
    if (!GetFullEnvVarString(TEXT("%oxel_install_path%backup\\"), folder, true)) {
        WCHAR installed[MAX_PATH] = {};
        if (!GetInstalledFolder(installed, MAX_PATH)) {
            return {};
        }
        folder = WString(installed) + TEXT("\\backup\\");
    }
    folder += TEXT("11\\");
    // CreateDirectoryW makes the last level only, and fails when the folder already exists, so its
    // result is not looked at.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Gives null when InitDB fails or memory runs out. Initialize does not turn that into an error,
// and BeginScan then lets scans run without a cache.
std::unique_ptr<RClkScanCacheImp> MakeCache() try {
    auto cache = std::make_unique<RClkScanCacheImp>(MakeCacheFolder().c_str());
    if (const Status status = cache->InitDB(); Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] Failed to InitDB. asResult=" << status;
        return nullptr;
    }
    return cache;
} catch (const std::bad_alloc&) {
    LOG_ERROR << "[RCLKSCAN] NULL == m_pRClkScanCacheImpl";
    return nullptr;
}

}  // namespace

Status RClkScanCacheControl::Initialize() {
    // Ends whatever an earlier call set up. Only then is m_stopped lowered, which allows the
    // upkeep to start again.
    Uninitialize();
    m_stopped = false;
    if (!g_cSCMGSystemConfig.rclkScanCacheEnabled) {
        return OXEL_SUCCESS;
    }
    const Status status = m_changedFiles.CreateEvents();
    if (Succeeded(status)) {
        m_pRClkScanCacheImpl = MakeCache();
    }
    return status;
}

void RClkScanCacheControl::Uninitialize() {
    StopObservingFileChanges();  // for a host that sent no stop
    m_changedFiles.Reset();
    // Last, because the thread uses the cache by reference until Reset() has waited for its end.
    m_pRClkScanCacheImpl.reset();
}

// Null means that the scan goes on without the cache. `result` is written only once a start of the
// upkeep has been tried; for scans turned away earlier it keeps the caller's value.
RClkScanCacheImp* RClkScanCacheControl::BeginScan(const ParamScanManagerStartScan& request, Status& result) {
    if (request.mode != ManualScanMode::RightClick ||
        !request.task->ContextId().starts_with(OXEL_PRODUCT_CONTEXT_PREFIX)) {
        return nullptr;
    }
    LOG_TRACE << "[RCLKSCAN] OXEL_MANUAL_SCAN_MODE_RIGHT_CLICK + OXEL_PRODUCT_CONTEXT_PREFIX";
    if (!g_cSCMGSystemConfig.rclkScanCacheEnabled || !g_cSCMGSystemConfig.realtimeFeatureEnabled || !Cache()) {
        return nullptr;
    }
    result = StartRClkScanCacheFunctions();
    // The status does not decide here: when the upkeep already runs it is OXEL_ERR_INIT_FAILED,
    // and the cache can still be used.
    if (!m_changedFiles.IsListening()) {
        return nullptr;  // A cache that hears of no change would go on vouching for changed files.
    }
    // A few changes may be pending without having woken the thread. They have to leave the cache
    // before the scan asks it.
    m_changedFiles._ProcessFileChange(*Cache());
    Cache()->BeginScan();
    return Cache();
}

Status RClkScanCacheControl::StartRClkScanCacheFunctions() {
    LOG_TRACE << "==> ScanManager::StartRClkScanCacheFunctions,[RCLKSCAN]";
    const std::lock_guard lock(m_startStopLock);
    // After a stop, a late scan must not start the upkeep again; only Initialize lifts that.
    const Status status = m_changedFiles.HasThread() || m_stopped ? OXEL_ERR_INIT_FAILED : StartUpkeep();
    LOG_TRACE << "<== ScanManager::StartRClkScanCacheFunctions,[RCLKSCAN] asResult = " << status;
    return status;
}

// Needs an existing cache, as the thread is given a reference to it. The handler is registered
// before the purge is asked for, so that a task falling due finds it. Steps already done are not
// taken back when a later one fails: the purge chain may run without an observer, and the next
// scan tries again because there is no thread yet.
Status RClkScanCacheControl::StartUpkeep() {
    if (const Status status = _RegisterRClkScanCacheTaskHandler(m_organizer); Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] _RegisterRClkScanCacheTaskHandler() failed. error = " << status;
        return status;
    }
    if (const Status status = StartPurgeChain(); Failed(status)) {
        return status;
    }
    const Status status = ObserveFileChanges();
    if (Succeeded(status) && !m_changedFiles.StartThread(*Cache())) {
        LOG_ERROR << "[RCLKSCAN] Failed to create ProcessFileChangeThread. error = " << GetLastError();
        StopObservingFileChanges();  // Nothing would take the changes out of the cache.
    }
    return status;
}

Status RClkScanCacheControl::ObserveFileChanges() {
    m_changedFiles.Listen();  // A change may be reported before the registration returns.
    const Status status = _RegisterFileEventObserver(m_organizer, true);
    if (Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] _RegisterFileEventObserver() failed. error = " << status;
        m_changedFiles.StopListening();
        return status;
    }
    // Noted only after success, so that no unregistration is sent for an observer that was
    // refused.
    m_observerRegistered = true;
    return status;
}

void RClkScanCacheControl::StopObservingFileChanges() {
    // Listening ends first, so that events still arriving before the observer is gone are dropped.
    m_changedFiles.StopListening();
    // The exchange lets one unregistration go out for each registration, however often this is
    // called, as by a stop followed by Uninitialize.
    if (std::exchange(m_observerRegistered, false)) {
        std::ignore = _RegisterFileEventObserver(m_organizer, false);
    }
}

void RClkScanCacheControl::StopRClkScanCache() {
    LOG_TRACE << "==> ScanManager::StopRClkScanCache,[RCLKSCAN]";
    const std::lock_guard lock(m_startStopLock);
    StopObservingFileChanges();
    m_changedFiles.StopThread();
    // Set under the lock, so a start that was waiting for it sees the flag and refuses. The cache
    // stays, and a purge task that is still out ends its chain when it falls due.
    m_stopped = true;
    LOG_TRACE << "<== ScanManager::StopRClkScanCache,[RCLKSCAN]";
}

/// A chain that is still out, from before a stop perhaps, goes on alone.
Status RClkScanCacheControl::StartPurgeChain() {
    const std::lock_guard lock(m_purgeLock);
    return m_purgeArmed ? OXEL_SUCCESS : SchedulePurge();
}

/// Under the purge lock.
Status RClkScanCacheControl::SchedulePurge() {
    const Status status = _RegisterRClkScanCacheTask(m_organizer, g_cSCMGSystemConfig.rclkScanCachePurgeWaitSeconds);
    if (Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] Register purge Right-click scan cache task failed. asRet = " << status;
    }
    // True while a task is out. A failed request breaks the chain, and a later StartPurgeChain may
    // begin a new one.
    m_purgeArmed = Succeeded(status);
    return status;
}

Status RClkScanCacheControl::_PurgeRClkScanCache() {
    if (!Cache()) {
        PurgeRefused();
        return OXEL_ERR_FAIL;
    }
    LOG_TRACE << "==> ScanManager::_PurgeRClkScanCache,[RCLKSCAN]";
    // A failure is only logged, as it must not end the chain. The next purge is asked for
    // afterwards, so the wait counts from the end of this one.
    if (const Status status = _ValidateRClkScanCache(); Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] _ValidateRClkScanCache() failed. asRet = " << status;
    }
    {
        // Taken only now, so that StartPurgeChain need not wait while all the records are gone
        // through.
        const std::lock_guard lock(m_purgeLock);
        if (m_stopped) {
            m_purgeArmed = false;
        } else if (m_purgeArmed) {  // Else no task of ours was out, and one that is not ours asks for no other.
            std::ignore = SchedulePurge();
        }
    }
    LOG_TRACE << "<== ScanManager::_PurgeRClkScanCache,[RCLKSCAN]";
    return OXEL_SUCCESS;
}

// The task that came is used up even though nothing was purged. Left armed, the flag would keep
// StartPurgeChain from ever asking for another.
void RClkScanCacheControl::PurgeRefused() {
    const std::lock_guard lock(m_purgeLock);
    m_purgeArmed = false;
}

Status RClkScanCacheControl::_ValidateRClkScanCache() {
    LOG_TRACE << "==> ScanManager::_ValidateRClkScanCache,[RCLKSCAN]";
    const Status status = Cache()->EnumerateScanCache(
        [this](const RClkScanCacheRecord& record, bool& stop) { _EnumerateScanCacheCB(record, stop); });
    if (Failed(status)) {
        LOG_WARNING << "[RCLKSCAN] ValidateScanCache: EnumerateScanCache failed. asResult=" << status;
    }
    LOG_TRACE << "<== ScanManager::_ValidateRClkScanCache,[RCLKSCAN] asResult = " << status;
    return status;
}

void RClkScanCacheControl::_EnumerateScanCacheCB(const RClkScanCacheRecord& record, bool& stop) {
    // Set anew for each record, so a stop takes effect at the next record and not only after the
    // whole cache.
    stop = m_stopped;
    // A record with neither time nor size is passed over and stays, as its time of 0 says nothing
    // about its age.
    if (stop || (record.ullLastScanTime == 0 && record.ullFileSize == 0)) {
        return;
    }
    const auto now = static_cast<std::uint64_t>(_time64(nullptr));
    if (!IsRClkRecordExpired(record.ullLastScanTime, now)) {
        return;
    }
    LOG_TRACE << "[RCLKSCAN] _EnumerateScanCacheCB: tNow = " << now << ", LastScanTime = " << record.ullLastScanTime
              << ", Remove file from cache. File = " << record.wstrFilePath;
    // A failed removal does not end the enumeration; the record is met again at the next purge.
    if (const Status status = Cache()->RemoveFromScanCache(record.wstrFilePath); Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] _EnumerateScanCacheCB: RemoveFromScanCache failed. asResult=" << status;
    }
}

}  // namespace oxel
