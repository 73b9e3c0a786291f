// Owns the right-click cache, and keeps it true to the file system and bounded in age.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/abi/Organizer.h"
#include "scanmanager/rightclick/ChangedFiles.h"
#include "scanmanager/rightclick/RClkScanCacheImp.h"

namespace oxel {

struct ParamScanManagerStartScan;

/// `Initialize` and `Uninitialize` run while no command is in flight; all else may come from any thread.
class RClkScanCacheControl {
public:
    explicit RClkScanCacheControl(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}

    /// Makes the cache when its setting is on. A cache that cannot be made is logged, and scans go on without.
    Status Initialize();
    void Uninitialize();

    /// Null when it is off or has failed.
    [[nodiscard]] RClkScanCacheImp* Cache() const { return m_pRClkScanCacheImpl.get(); }

    /// The cache that this scan may use, up to date; else null. The caller owes it an `EndScan`.
    /// For a right-click scan `result` becomes the status of starting the cache's upkeep.
    [[nodiscard]] RClkScanCacheImp* BeginScan(const ParamScanManagerStartScan& request, Status& result);

    /// Ends the upkeep: the file observer, the file-change thread, and the chain of purges.
    void StopRClkScanCache();

    Status _OnAccessEvent(const TaskRecord* task) { return m_changedFiles._OnAccessEvent(task); }

    /// Removes the expired records and asks for the next purge. Without a cache it fails, and the chain ends.
    Status _PurgeRClkScanCache();

    /// A purge task that came while commands were refused: the chain that it belonged to has ended.
    void PurgeRefused();

private:
    Status StartRClkScanCacheFunctions();
    Status StartUpkeep();
    Status ObserveFileChanges();
    void StopObservingFileChanges();
    Status StartPurgeChain();
    Status SchedulePurge();
    Status _ValidateRClkScanCache();
    void _EnumerateScanCacheCB(const RClkScanCacheRecord& record, bool& stop);

    PluginInterfaceOrganizer* const m_organizer;
    std::unique_ptr<RClkScanCacheImp> m_pRClkScanCacheImpl;
    ChangedFiles m_changedFiles;  ///< After the cache, which its thread uses.
    std::mutex m_startStopLock;
    bool m_observerRegistered = false;  ///< Under the start and stop lock.
    std::atomic<bool> m_stopped = false;

    // One purge task at most is out at a time: each that comes back asks for the next, and a stop or a restart
    // leaves the one that is out to go on. Over the life of this object, as the task manager does not forget it.
    std::mutex m_purgeLock;
    bool m_purgeArmed = false;
};

}  // namespace oxel
