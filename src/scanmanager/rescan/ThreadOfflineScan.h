// The queue of files whose cloud query failed, and the thread that has them scanned again when the cloud is back.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "scanmanager/rescan/RescanTask.h"
#include "scanmanager/rescan/SkyqScanMode.h"
#include "utility/kitCommon/thread/ThreadBase.h"

namespace oxel {

class ThreadOfflineScan final : public ThreadBase {
public:
    ThreadOfflineScan(Status& status, PluginInterfaceOrganizer* organizer, SkyqScanMode& scanMode,
                      std::uint32_t maxRetryCount);
    ~ThreadOfflineScan() override;

    /// A path that is queued already keeps its task. If its own replay is what failed, it uses up a retry and goes to
    /// the back; if another scan failed, it gets all its retries again. True when this makes for one more replay.
    bool AddToQueue(const WString& path, const TaskRecord& task, bool fromOfflineRescan);

    /// Finds a path in its long or its ordinary form.
    bool IsInQueue(WStringView path) const;

    void SetSuspended(bool suspended);

    /// Hands the queue to the configuration service, and keeps it.
    Status SaveRescanFile() const;

private:
    struct RescanTask {
        TaskRecord record;
        std::list<WString>::iterator place;  ///< Its own element of the order.
        std::uint32_t retries = 0;
        bool awaitsReplay = true;  ///< False from the start of its replay until the file fails again.
    };

    void Run(bool timedOut) override;
    void ProcessRescanTasks();
    std::optional<PendingScanRequest> NextReplay() const;
    void BeginReplay(const WString& path);
    void RemoveFromQueue(const WString& path);

    PluginInterfaceOrganizer* const m_organizer;
    SkyqScanMode& m_scanMode;
    const std::uint32_t m_maxRetryCount;

    /// The queue lock: taken inside the lock of failed cloud queries, and never held during a replay.
    mutable std::mutex m_mutex;
    std::map<WString, RescanTask, std::less<>> m_tasks;
    std::list<WString> m_order;  ///< The first is the next to be replayed.
    bool m_suspended = false;
};

}  // namespace oxel
