// Answers a real-time request after one scan, and leaves the action on a detection to a pool.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_set>

#include "filescan/pools/ASIOServiceHelper.h"
#include "filescan/realtime/DenyLists.h"
#include "filescan/road/FileScan.h"
#include "platform/WString.h"

namespace oxel {

class CASIORealtimeFileScanHandler;

/// The paths whose action is in flight, which get no second one meanwhile. Letter case counts.
class CAsyncActionSet {
public:
    /// False when the path is in the set already.
    bool InsertActionPath(const WString& path);
    void EraseActionPath(const WString& path);

private:
    std::mutex m_lock;
    std::unordered_set<WString> m_paths;
};

/// Destroying it lets every queued job run to its end, and then switches the deny list off.
class CAsyncRealtimeHelper {
public:
    explicit CAsyncRealtimeHelper(PluginInterfaceOrganizer* organizer)
        : m_organizer(organizer), m_denyList(organizer) {}

    /// Takes the place of DoFileScan. Whenever no job can be posted, the action is taken here after all.
    Status AsyncRealtimeScanAction(FileScan& scan, FileScanCallbacks& callbacks);

    [[nodiscard]] CAsyncDenyHelper& DenyList() { return m_denyList; }

private:
    /// False when the caller is left to take the action.
    bool HandOverAction(const FileScan& scan, FileScanCallbacks& callbacks);
    bool Post(CASIOServiceBase& pool, const std::shared_ptr<CASIORealtimeFileScanHandler>& job, bool blocksAccess);
    void Release(const WString& path);

    /// Started by the first action, and never again: null when that failed.
    CASIOServiceBase* Pool();

    PluginInterfaceOrganizer* const m_organizer;
    CAsyncActionSet m_actionSet;
    CAsyncDenyHelper m_denyList;
    std::once_flag m_poolStarted;
    std::unique_ptr<CASIOServiceRealtimeAsyncScanActionHelper> m_pool;  ///< Last, as its jobs use the rest.
};

}  // namespace oxel
