/*
 * Scans a file once for a real-time request and, if that scan decides an action, tries to leave
 * the action to a pool job so that the request can be answered. HandOverAction gets the pool,
 * builds the job, claims its path in the action set and posts it; the worker gives the path back
 * after the run. If the pool, the job or the post fails, the request's thread takes the action
 * itself through DoFileScan. A path has at most one job in flight, and a duplicate counts as
 * handed over.
 */
#include "filescan/pools/CAsyncRealtimeHelper.h"

#include <boost/system/system_error.hpp>
#include <exception>
#include <new>

#include "callbacks/EngineContext.h"
#include "filescan/pedif/DoPeDif.h"
#include "filescan/pools/ASIORealtimeFileScanHandler.h"
#include "filescan/road/DeferScan.h"
#include "filescan/road/DoFileScan.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

void LogVerdict(const FileScan& scan) {
    LOG_TRACE << "[AsyncRealtime] bSkyqRescan="
              << (scan.data.flags.Has(CallbackFlag::CloudRescanNeeded) ? "True" : "False")
              << " bskyQQueryFailed=" << scan.skyqRescan << " iSkyqQueryResult=" << scan.result.skyq.mode
              << " uiFileSize=" << scan.result.fileSize << " ScanDataResult=" << scan.param.item->status
              << " ScanResult=" << scan.result.status << " CtrlFlag=" << scan.data.flags;
}

/// Notes in the scan whether its verdict has to wait for the cloud.
bool WaitsForCloud(FileScan& scan) {
    const SkyqRescanMode mode = scan.result.skyq.mode;
    // SkyqRescanMode::TaskManager, or a flag that is set already, notes a rescan in skyqRescan,
    // while a failed query leaves that field as it was. Both end with CloudRescanNeeded set; in
    // any other case the scan is left unchanged.
    if (mode == SkyqRescanMode::TaskManager || scan.data.flags.Has(CallbackFlag::CloudRescanNeeded)) {
        scan.skyqRescan = true;
    } else if (mode != SkyqRescanMode::QueryFailed) {
        return false;
    }
    scan.data.flags.Set(CallbackFlag::CloudRescanNeeded);
    return true;
}

std::shared_ptr<CASIORealtimeFileScanHandler> MakeJob(PluginInterfaceOrganizer* organizer, const FileScan& scan,
                                                      FileScanCallbacks& callbacks) {
    try {
        // Shared ownership is needed because Post takes a std::function, whose callable must be
        // copyable. A job whose engine context does not open is destroyed here and becomes null.
        auto job = std::make_shared<CASIORealtimeFileScanHandler>(organizer, scan, callbacks);
        return job->InitKoraContext() ? job : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void LogPostFailure(int code, const char* message) {
    LOG_WARNING << "[AsyncRealtime] Fail to post handler to io service. Run original blocking flow. Error code:" << code
                << " Error message:" << message;
}

}  // namespace

bool CAsyncActionSet::InsertActionPath(const WString& path) {
    const std::scoped_lock lock(m_lock);
    const bool inserted = m_paths.insert(path).second;
    LOG_DETAIL << "CAsyncActionSet::InsertActionPath: " << path << " return " << inserted;
    return inserted;
}

void CAsyncActionSet::EraseActionPath(const WString& path) {
    const std::scoped_lock lock(m_lock);
    const std::size_t erased = m_paths.erase(path);
    LOG_DETAIL << "CAsyncActionSet::EraseActionPath: " << path << ". the number of elements erased: " << erased;
}

Status CAsyncRealtimeHelper::AsyncRealtimeScanAction(FileScan& scan, FileScanCallbacks& callbacks) {
    const bool inSnaregateFolder = scan.param.inSnaregateFolder;
    scan.SetRealtimeScanFlags(inSnaregateFolder);
    const Status call = SendScanRequest(scan.param, scan.request, scan.result);
    LogVerdict(scan);
    Status status = call;
    AddDeferScanTask(scan, status);

    const Status scanned = EngineStatus(call, scan.result.status);
    if (!scan.data.flags.Has(CallbackFlag::ActionDecided)) {
        const bool waitsForCloud = WaitsForCloud(scan);
        if (!scan.param.control->uiScanFlags.Has(ScanFlag::AssignNoAction)) {
            DoPeDif(scan);
        }
        return waitsForCloud ? status : scanned;
    }

    // Set before the hand-over, because the job copies the flags when it is built. The blocking
    // fallback goes on with the same scan, so it sees the flag too.
    scan.data.flags.Set(CallbackFlag::SkipNextScan);
    if (!HandOverAction(scan, callbacks)) {
        return EngineStatus(call, DoFileScan(scan, {.inSnaregateFolder = inSnaregateFolder, .realtime = true}));
    }
    // An engine error has an action too, its report; the request must still not end as a success.
    return Failed(scanned) ? scanned : status;
}

bool CAsyncRealtimeHelper::HandOverAction(const FileScan& scan, FileScanCallbacks& callbacks) {
    CASIOServiceBase* pool = Pool();
    if (pool == nullptr) {
        LOG_WARNING << "[AsyncRealtime] Fail to init async realtime ios service helper. Run original blocking flow.";
        return false;
    }
    const std::shared_ptr<CASIORealtimeFileScanHandler> job = MakeJob(m_organizer, scan, callbacks);
    if (job == nullptr) {
        LOG_WARNING << "[AsyncRealtime] Fail to init async realtime job. Run original blocking flow.";
        return false;
    }
    // Claimed before posting, since a fast worker could otherwise give the path back before it was
    // inserted. A duplicate returns true, so the caller does not act either, and the unused job is
    // destroyed.
    if (!m_actionSet.InsertActionPath(job->Path())) {
        LOG_TRACE << "Take action for " << job->Path() << " duplicated. skip duplicated action for sample file path.";
        return true;
    }
    return Post(*pool, job, scan.param.item->status == OXEL_ACCESS_BLOCKED);
}

bool CAsyncRealtimeHelper::Post(CASIOServiceBase& pool, const std::shared_ptr<CASIORealtimeFileScanHandler>& job,
                                bool blocksAccess) {
    if (blocksAccess) {
        // Also goes in before the post: if the job finished first, the path would stay denied with
        // no job left to release it.
        m_denyList.InsertDenyPath(job->Path());
    }
    try {
        pool.Post([this, job] {
            // Releases the path even when Run throws; the captured job keeps the path alive until
            // then.
            const ScopeExit release([&] { Release(job->Path()); });
            job->Run();
        });
        return true;
    } catch (const boost::system::system_error& error) {
        LogPostFailure(error.code().value(), error.what());
    } catch (const std::bad_alloc& error) {
        LogPostFailure(ERROR_NOT_ENOUGH_MEMORY, error.what());
    }
    // Reached only when posting threw, so no worker will release the path.
    Release(job->Path());
    return false;
}

void CAsyncRealtimeHelper::Release(const WString& path) {
    m_actionSet.EraseActionPath(path);
    m_denyList.EraseDenyPath(path);
}

CASIOServiceBase* CAsyncRealtimeHelper::Pool() {
    // For call_once, a callable that returns normally is done, while one that throws is run again
    // by the next call. Catching the exception inside makes a failed start final: m_pool stays
    // null, and later actions take the blocking way.
    std::call_once(m_poolStarted, [this] {
        try {
            m_pool = std::make_unique<CASIOServiceRealtimeAsyncScanActionHelper>(
                WorkerCountFor(g_cSCMGSystemConfig.asyncScanActionThreadCount));
        } catch (const std::exception&) {
            return;
        }
        if (Failed(m_pool->Init())) {
            m_pool.reset();
        }
    });
    return m_pool.get();
}

}  // namespace oxel
