// Sends progress reports from a thread of its own, so that no scan waits for the report sink.
#pragma once

#include <condition_variable>
#include <list>
#include <memory_resource>
#include <mutex>
#include <string_view>

#include "platform/abi/Organizer.h"
#include "platform/abi/module/ScanProgress.h"
#include "utility/kitCommon/thread/ThreadBase.h"

namespace oxel {

class ThreadProgressReport final : public ThreadBase {
public:
    static constexpr std::size_t POOL_SIZE = 2000;

    ThreadProgressReport(Status& status, PluginInterfaceOrganizer* organizer);

    /// Unsent reports are dropped.
    ~ThreadProgressReport() override;

    /// Blocks while the whole pool is waiting to be sent. A report with a `completion` is its scan's last: it takes
    /// the place of the scan's unsent reports, and the event is set once it has been sent or dropped.
    void QueueReport(std::string_view trackingId, const ScanProgress& progress, const Event* completion);

private:
    struct ProgressReport : ProgressReportContext {
        ScanProgress progress;
        const Event* completion = nullptr;
    };
    using Reports = std::pmr::list<ProgressReport>;

    void Run(bool timedOut) override;
    void Send(const ProgressReport& report) const;
    void DropUnsentReports(std::string_view trackingId);
    void Recycle(Reports& list, Reports::iterator report);

    PluginInterfaceOrganizer* const m_organizer;

    /// The queue lock. It comes last in the lock order, and is never held while a report is sent.
    std::mutex m_mutex;
    std::condition_variable m_recordFreed;
    std::condition_variable m_lastReportQueued;
    // Records are spliced from list to list, so queueing allocates nothing. All of them lie in one block, which the
    // lists share; it is released with the object.
    std::pmr::monotonic_buffer_resource m_records{POOL_SIZE * (sizeof(ProgressReport) + 2 * sizeof(void*))};
    Reports m_free{&m_records};
    Reports m_pending{&m_records};
    Reports m_inFlight{&m_records};
    bool m_closing = false;  ///< Set under the queue lock before the thread is stopped.
};

}  // namespace oxel
