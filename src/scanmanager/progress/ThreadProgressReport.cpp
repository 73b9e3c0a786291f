#include "scanmanager/progress/ThreadProgressReport.h"

#include <chrono>
#include <new>
#include <utility>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ReportMessage.h"
#include "utility/kitCommon/thread/RunGuarded.h"

namespace oxel {
namespace {

/// How long a pass waits for more reports once it has sent all. A running scan so finds the thread awake, and does
/// not pay for waking it after every file.
constexpr std::chrono::milliseconds GATHER_TIME(2);

OXEL_DataHandleWrapper BuildReportMessage(const ScanProgress& progress) {
    OXEL_DataHandleWrapper record(MSG_ID_SCAN_PROGRESS);
    const auto putBlob = [&record](MessageId id, const auto& number) { record.PutBinary(id, &number, sizeof number); };
    record.PutUInt32(MSG_ID_RESULT, 0);
    putBlob(PROGRESS_FIELD_PROGRESS, progress.progress);
    record.PutUInt32(PROGRESS_FIELD_SCANNED_COUNT, progress.scannedCount);
    record.PutUInt32(PROGRESS_FIELD_ADDED_COUNT, progress.addedCount);
    record.PutWString(PROGRESS_FIELD_CURRENT_OBJECT, progress.currentObject);
    putBlob(PROGRESS_FIELD_PREVIOUS_PROGRESS, progress.previousProgress);
    record.PutUInt32(PROGRESS_FIELD_SCAN_STATE, progress.scanState);
    record.PutInt32(PROGRESS_FIELD_RETURN_CODE, progress.returnCode);
    putBlob(PROGRESS_FIELD_COUNTED_FILES, progress.countedFiles);
    putBlob(PROGRESS_FIELD_COUNT_STEP, progress.countStep);
    putBlob(PROGRESS_FIELD_OBJECT_COUNT, progress.objectCount);
    putBlob(PROGRESS_FIELD_UPPER_BOUND, progress.upperBound);

    OXEL_DataHandleWrapper root(MSG_ID_REPORT);
    root.PutData(record);
    return root;
}

}  // namespace

ThreadProgressReport::ThreadProgressReport(Status& status, PluginInterfaceOrganizer* organizer)
    : ThreadBase(status, INFINITE), m_organizer(organizer) {
    if (Failed(status)) {
        LOG_ERROR << "ThreadProgressReport constructor failed!!";
        return;
    }
    try {
        m_free.resize(POOL_SIZE);
    } catch (const std::bad_alloc&) {
        LOG_ERROR << "Allocate memory for queuing progress report failed!!";
        status = OXEL_ERR_INIT_FAILED;
        return;
    }
    Start();
}

ThreadProgressReport::~ThreadProgressReport() {
    {
        std::scoped_lock lock(m_mutex);
        m_closing = true;
    }
    m_lastReportQueued.notify_all();  // a pass that waits for more reports ends at once
    Stop();
    std::scoped_lock lock(m_mutex);
    while (!m_pending.empty()) {
        Recycle(m_pending, m_pending.begin());
    }
}

void ThreadProgressReport::QueueReport(std::string_view trackingId, const ScanProgress& progress,
                                       const Event* completion) {
    std::unique_lock lock(m_mutex);
    if (completion) {
        DropUnsentReports(trackingId);
    }
    m_recordFreed.wait(lock, [this] { return !m_free.empty() || IsStopping(); });
    if (IsStopping()) {
        LOG_DETAIL << "Return it because TrackingID=" << trackingId << " with null of progress.";
        if (completion) {
            completion->Set();
        }
        return;
    }

    ProgressReport& report = m_free.front();
    SetFieldText(report.trackingId, trackingId);
    report.progress = progress;
    report.completion = completion;
    m_pending.splice(m_pending.end(), m_free, m_free.begin());
    lock.unlock();
    if (completion) {
        m_lastReportQueued.notify_one();
    }
    SetWaitEvent();
}

void ThreadProgressReport::DropUnsentReports(std::string_view trackingId) {
    for (auto next = m_pending.begin(); next != m_pending.end();) {
        const auto report = next++;
        if (!report->completion && FieldText(report->trackingId) == trackingId) {
            Recycle(m_pending, report);
        }
    }
}

/// The record goes to the front: the next report finds its text buffer warm, and most of the pool never gets one.
void ThreadProgressReport::Recycle(Reports& list, Reports::iterator report) {
    if (const Event* completion = std::exchange(report->completion, nullptr)) {
        completion->Set();
    }
    m_free.splice(m_free.begin(), list, report);
    m_recordFreed.notify_one();
}

void ThreadProgressReport::Run(bool /*timedOut*/) {
    std::unique_lock lock(m_mutex);
    while (!IsStopping() && !m_pending.empty()) {
        m_inFlight.splice(m_inFlight.end(), m_pending, m_pending.begin());
        lock.unlock();
        Send(m_inFlight.front());
        lock.lock();
        Recycle(m_inFlight, m_inFlight.begin());
        if (m_pending.empty()) {
            m_lastReportQueued.wait_for(lock, GATHER_TIME, [this] { return m_closing || !m_pending.empty(); });
        }
    }
}

/// A report that throws is lost, like one that the sink refuses. The scan that waits for it must still be let go.
void ThreadProgressReport::Send(const ProgressReport& report) const {
    RunGuarded("ThreadProgressReport::Send", [&] {
        const ProgressReportContext* context = &report;
        std::ignore = ReportMessage(m_organizer, ReportKind::Notice, REPORT_ID_SCAN_PROGRESS)
                          .Send(context, BuildReportMessage(report.progress));
    });
}

}  // namespace oxel
