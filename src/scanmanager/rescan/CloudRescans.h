// Sees to it that a file whose cloud query failed is scanned again: by the task manager after a delay, or from the
// offline queue once the cloud is back.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "scanmanager/manual/TrackingTable.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/rescan/RescanCounts.h"
#include "scanmanager/rescan/SkyqScanMode.h"
#include "scanmanager/rescan/ThreadOfflineScan.h"
#include "utility/kitCommon/thread/CLockEvent.h"

namespace oxel {

struct SkyqQueryResult;

enum class CloudVerdict {
    Final,
    NeedsRescan,
    Unknown,  ///< The engine named a rescan mode that the module does not know.
};

class CloudRescans {
public:
    CloudRescans(PluginInterfaceOrganizer* organizer, RescanCounts& counts, TrackingTable& tracking)
        : m_organizer(organizer), m_counts(counts), m_tracking(tracking), m_scanMode(organizer) {}

    /// Settles the result's rescan mode. Takes no lock.
    static CloudVerdict JudgeQuery(bool isPlainArchiveScan, const WCHAR* path, bool queryFailed,
                                   SkyqQueryResult& result);

    /// Marks the item as undecided and asks for a rescan of the path. If that cannot be had now, the path stays in
    /// the scan's set of failed paths and goes with the next one.
    void QueueRescan(ParamStartScan& param, const WCHAR* path, const ScanProgressEvent& event,
                     const SkyqQueryResult& result);

    void QuerySKYQScanMode() { m_scanMode.Query(); }

    // The offline queue, in the order of its life.

    /// Reads the list that `SaveOfflineQueue` left. Its tasks wait for the thread.
    void Restore(const OXEL_DataHandleWrapper& savedList);

    /// There is a thread only when cloud-assisted scanning is on at this moment.
    Status StartOfflineThread();

    /// Whether the path is queued and the cloud still cannot be reached.
    bool IsWaitingForCloud(WStringView path) const;
    void SuspendOfflineRescans(bool suspended);

    /// Also suspends the replays: from now on they would be refused, and their files forgotten.
    void SaveOfflineQueue();
    void StopOfflineThread() { m_offlineThread.reset(); }

private:
    /// A scan, and those of its files that have no rescan yet.
    struct Failure {
        const ParamStartScan& param;
        PathSet& paths;
    };

    void CreateRescanTaskIfNeeded(const Failure& failure, const SkyqQueryResult& result, std::uint32_t countedFlag);
    Status SendToTaskManager(const PluginInterfaceClass& taskManager, const TaskRecord& rescan, const Failure& failure);
    Status AddToOfflineQueue(const TaskRecord& rescan, const Failure& failure);
    std::uint32_t GetMaxRescanRetryCount() const;

    PluginInterfaceOrganizer* const m_organizer;
    RescanCounts& m_counts;
    TrackingTable& m_tracking;
    SkyqScanMode m_scanMode;

    /// The lock of failed cloud queries, which guards the scans' sets of failed paths. It comes first in the lock
    /// order: before the tracking lock, a scan's progress lock, the rescan-count lock and the offline queue's.
    /// Recursive, since the task manager is called under it and may run a task that is due at once.
    CLockEvent m_failedQueryMutex;

    std::vector<PendingScanRequest> m_pendingRequests;
    std::unique_ptr<ThreadOfflineScan> m_offlineThread;
};

}  // namespace oxel
