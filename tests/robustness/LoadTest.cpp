// Real-time requests, manual scans that are paused, resumed and stopped, changes of settings and shut-downs, all at
// once. OXEL_LOAD_SECONDS sets the length of a run and OXEL_LOAD_SEED its choices; the threads' order is the machine's.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "platform/abi/module/RealtimeFilter.h"
#include "platform/abi/services/ReportSink.h"
#include "platform/abi/services/TaskManager.h"
#include "standin/portable/Text.h"
#include "standin/siblings/ProgressReader.h"
#include "support/IsolatedSystem.h"
#include "support/LiveHeap.h"
#include "support/PathListMessage.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// With the manual threads this makes eleven requesters. RunFor gives indices 0 to 7 to real-time
// requests and 8 to 10 to folder scans.
constexpr int REALTIME_THREADS = 8;
constexpr int MANUAL_THREADS = 3;

constexpr unsigned FILE_COUNT = 24;
// Must agree with ContentOfFile. Of the numbers 0 to 23 it makes 3 and 15 threats and 11 and 23
// archives that hold one, four in all, and ScanTheFolder holds every complete scan to that sum.
constexpr unsigned THREAT_COUNT = 4;

/// With the cloud on, an archive is not opened at first but left to a rescan.
enum class Content { Clean, Threat, ThreatInArchive };

// Depends on the number alone, so a thread can work out the verdict to expect without sharing
// anything with the others.
Content ContentOfFile(unsigned number) {
    return number % 12 == 3 ? Content::Threat : number % 12 == 11 ? Content::ThreatInArchive : Content::Clean;
}

// Falls back only when the variable is unset. Text that does not begin with a number, the empty
// text included, makes std::stoul throw.
unsigned FromEnvironment(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? static_cast<unsigned>(std::stoul(text)) : fallback;
}

// Has no lock, so each thread needs its own. Another() draws the seed of a new one from this one,
// which makes every thread's choices follow from the single seed of the run.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}

    // Gives 0 up to limit - 1. The limit must not be zero, as it is a divisor.
    std::uint32_t Below(std::uint32_t limit) { return static_cast<std::uint32_t>(m_engine() % limit); }
    bool Flip() { return Below(2) == 0; }
    Dice Another() { return Dice(Below(UINT32_MAX)); }
    // Draws in microseconds so that short waits differ as well: Linger(4) sleeps for anything from
    // 0 to 3999 microseconds.
    void Linger(std::uint32_t mostMs) { std::this_thread::sleep_for(std::chrono::microseconds(Below(mostMs * 1000))); }

private:
    std::mt19937 m_engine;
};

/// The manual scans that are under way, and what has been done to and heard of each.
class ScanBoard {
public:
    struct Entry {
        // Set by Pick before the stop is sent. ScanTheFolder accepts a stopped scan only with this
        // mark or during a shut-down.
        bool stopSent = false;
        // A list instead of a flag, so that a missing final report and a doubled one both show.
        std::vector<ScanProgress> finalReports;
    };

    // The counter never repeats an id, so try_emplace inserts each time. A scan must be opened
    // here before it is requested, because OnReport expects to find its id.
    std::string Open() {
        const std::lock_guard lock(m_mutex);
        return m_entries.try_emplace("scan-" + std::to_string(++m_lastId)).first->first;
    }

    // Takes the entry out, after which a late final report for this id fails the check in
    // OnReport. The id must be open, since an empty node has no mapped value to give.
    Entry Close(const std::string& id) {
        const std::lock_guard lock(m_mutex);
        return m_entries.extract(id).mapped();
    }

    /// Empty when no scan is under way.
    std::string Pick(Dice& dice, bool toStop) {
        const std::lock_guard lock(m_mutex);
        if (m_entries.empty()) {
            return {};
        }
        // The check for an empty map must come first, as Below cannot take a limit of zero.
        auto& [id, entry] = *std::next(m_entries.begin(), dice.Below(static_cast<std::uint32_t>(m_entries.size())));
        // Marked under the lock and before the caller sends its command. Marked afterwards, the
        // scan could already have ended as stopped and been closed with no sign that anyone asked
        // for it. A mark once set stays, as a later pick for a pause or resume only ORs in false.
        entry.stopSent |= toStop;
        return id;
    }

    // Sorts final reports by tracking id. Reports that cannot be read as progress, or that carry
    // another text, are acknowledged and otherwise ignored.
    Status OnReport(const ReportRequest& report) {
        const std::optional<ScanProgress> progress = standin::ReadScanProgress(report.record->data);
        if (progress && progress->currentObject == TEXT("Scanning accomplished")) {
            const std::string id(FieldText(static_cast<const ProgressReportContext*>(report.context)->trackingId));
            const std::lock_guard lock(m_mutex);
            EXPECT_TRUE(m_entries.contains(id)) << "The final report of " << id << " came after its command's end.";
            m_entries[id].finalReports.push_back(*progress);
        }
        return OXEL_SUCCESS;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::uint64_t m_lastId = 0;
};

/// The rescans that the task manager has been given and has yet to run.
class TaskQueue {
public:
    Status Add(const TaskRecord& task) {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(task);
        return OXEL_SUCCESS;
    }

    // A snapshot that may be out of date at once. It is also false while RunRescans still works
    // through the tasks it has already taken.
    bool IsBusy() {
        const std::lock_guard lock(m_mutex);
        return !m_tasks.empty();
    }

    // Swaps the whole queue for an empty one under the lock, so that the rescans themselves run
    // without it and Add never waits for a scan.
    std::deque<TaskRecord> TakeAll() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_tasks, {});
    }

private:
    std::mutex m_mutex;
    std::deque<TaskRecord> m_tasks;
};

/// Threads that each repeat one step until the crew ends.
class Crew {
public:
    // Raises the flag first and then joins, so a step that has begun is finished. A step that
    // blocks, such as a paused scan, therefore holds up this destructor until something lets it go
    // on.
    ~Crew() {
        m_ending = true;
        std::ranges::for_each(m_threads, &std::thread::join);
    }

    // Each thread keeps its own copy of the dice and the step. The lambda is mutable because every
    // draw changes the dice.
    void Add(Dice dice, std::function<void(Dice&)> step) {
        m_threads.emplace_back([this, dice, step = std::move(step)]() mutable {
            // Relaxed is enough, as the flag carries no other data with it and the join puts the
            // thread's work in order before what follows.
            while (!m_ending.load(std::memory_order_relaxed)) {
                step(dice);
            }
        });
    }

private:
    std::atomic<bool> m_ending = false;
    std::vector<std::thread> m_threads;
};

/// Counts without putting the counting threads in an order.
class Tally {
public:
    void Add() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Exact once the counting threads have been joined. While they run it is a moment's value.
    [[nodiscard]] std::uint64_t Total() const { return m_count; }

private:
    std::atomic<std::uint64_t> m_count = 0;
};

// Plays host to the module from many threads at once. Requesters check their own answers, helpers
// steer scans, run rescans and change settings, and ScanBoard and TaskQueue carry what the threads
// must tell one another.
class Load : public ScanFixture {
protected:
    Load() {
        // Indexed by Content, so the order must match the enumerators: Clean, Threat,
        // ThreatInArchive.
        constexpr const char* CONTENTS[] = {"clean", "marked", "archive"};
        for (unsigned number = 0; number < FILE_COUNT; ++number) {
            AddFile(PathOfFile(number), CONTENTS[ToUnderlying(ContentOfFile(number))]);
        }
        // An archive has one clean member and one threat, so it adds one to the threats of a
        // folder scan. The cloud's answer sends it to the task manager, whose rescans ScriptCloud
        // queues.
        Engine().Mark("archive", {.skyq = {.useTaskManager = 1},
                                  .members = {{.memberName = TEXT("clean.txt")},
                                              {.detection = TEXT("Test_Member"), .memberName = TEXT("threat.exe")}}});
        ScriptCloud();
        Script(ID_INTERFACE_KRB_ENGINE);
        Script(ID_INTERFACE_REPORT)
            .On<ReportRequest>(CMD_REPORT_MESSAGE, std::bind_front(&ScanBoard::OnReport, &m_board));
        Config().Set(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, true);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE, 64u);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, 8u);
        Config().Set(OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE, true);
        Config().Set(OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE, 4096u);
        standin::SetLogLevel(ToUnderlying(LogLevel::Error));
    }

    /// Keeps the module busy for so long, and does `meanwhile` before the requests end.
    void RunFor(
        milliseconds length, const std::function<void()>& meanwhile = [] {}) {
        {
            Crew helpers;  // Outlasts the requests, which may be paused or wait for a rescan.
            helpers.Add(m_dice.Another(), std::bind_front(&Load::SteerAScan, this));
            helpers.Add(m_dice.Another(), std::bind_front(&Load::ChangeASetting, this));
            helpers.Add(m_dice.Another(), [this](Dice& dice) {
                dice.Linger(4);
                RunRescans();
            });
            // Declared after the helpers and so destroyed before them. While these threads are
            // being joined, the helpers still resume paused scans and run the rescans that others
            // wait for.
            Crew requesters;
            for (int index = 0; index < REALTIME_THREADS + MANUAL_THREADS; ++index) {
                const auto step = index < REALTIME_THREADS ? &Load::RequestInRealTime : &Load::ScanTheFolder;
                requesters.Add(m_dice.Another(), std::bind_front(step, this));
            }
            std::this_thread::sleep_for(length);
            // Runs while both crews are still at work, which lets RunIntoShutDown begin its
            // shut-down in the midst of requests.
            meanwhile();
        }
        // Both crews have been joined by now, so this empties what the helper left in the queue
        // and the module comes to rest.
        RunRescans();
    }

    /// Requests keep coming up to the last export, before which a host must have ended its calls.
    void RunIntoShutDown(milliseconds length) {
        RunFor(length, [this] {
            // Set before the module hears of the shut-down. Otherwise a request refused in between
            // would count as a failure.
            m_shuttingDown = true;
            if (m_dice.Flip()) {
                // About half of the shut-downs are announced first, so that both ways are tried.
                // The answer does not matter here.
                std::ignore = Notify(Notification::Stop);
            }
            EXPECT_EQ(Plugin_Interface_PreUninitialize(), OXEL_SUCCESS);
        });
        // RunFor has joined every thread by now, so no call is under way when the last export
        // runs.
        EXPECT_EQ(Plugin_Interface_Uninitialize(), OXEL_SUCCESS);
        // Lowered only after the threads are gone, so that refusals count as failures again in the
        // next life.
        m_shuttingDown = false;
        EXPECT_EQ(Engine().OpenContextCount(), 0u);
        EXPECT_EQ(Organizer()->OutstandingHandles(), 0);
    }

    /// The test's own, as tests may run side by side.
    [[nodiscard]] WString Folder() const { return Root() + TEXT("data"); }

    [[nodiscard]] WString PathOfFile(unsigned number) const {
        return Folder() + portable::ToUtf16('\\' + std::to_string(number) + ".exe");
    }

    // Must stay above m_dice, which is built from it: members are initialised in the order of
    // their declaration.
    const unsigned m_seed = FromEnvironment("OXEL_LOAD_SEED", 1);
    Dice m_dice{m_seed};
    Tally m_realtimeRequests, m_completeScans, m_stoppedScans, m_rescans, m_settingChanges;

private:
    void ScriptCloud() {
        Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
        // Only rescans are queued for RunRescans. Other tasks are accepted and dropped.
        Script(ID_INTERFACE_TASK_MANAGER).On<TaskRecord>(CMD_ADD_TASK, [this](const TaskRecord& task) {
            return task.IsRescan() ? m_tasks.Add(task) : OXEL_SUCCESS;
        });
    }

    /// Whether the module turned a command away, which it may only once a shut-down has begun.
    bool WasRefused(Status status) const { return status == OXEL_INVALID_PARAM && m_shuttingDown; }

    void RequestInRealTime(Dice& dice) {
        // Also indexed by Content. File 15 leaves 3 when divided by 12, so it is a Threat and its
        // verdict is OXEL_ACCESS_BLOCKED. An archive gets the query error because its rescan is
        // still to come.
        constexpr Status VERDICTS[] = {Status{}, OXEL_ACCESS_BLOCKED, OXEL_SKYQ_QUERY_ERROR};
        const unsigned number = dice.Below(FILE_COUNT);
        const Content content = ContentOfFile(number);
        if (content == Content::ThreatInArchive && m_tasks.IsBusy()) {
            return ScanABuffer(dice);  // The one thread that runs rescans could not keep up with eight.
        }
        const WString path = PathOfFile(number);
        ExclusionKind exclusion = ExclusionKind::None;
        // The answer is ignored, as a shut-down may refuse the question. The expectation holds
        // even then, because exclusion starts as None.
        std::ignore = Call(CMD_SCAN_MANAGER_CHECK_EXCLUSION, path.c_str(), &exclusion);
        EXPECT_EQ(exclusion, ExclusionKind::None);
        ExpectVerdict(ScanTask::RealtimeFile(path), VERDICTS[ToUnderlying(content)]);
        dice.Linger(1);  // Leaves the manual scans their share of a busy machine.
    }

    void ScanABuffer(Dice& dice) {
        const std::string_view text = dice.Flip() ? MARKER : "clean";
        ScanTask task = ScanTask::Realtime(ScanType::AmsiBuffer);
        task.Item().amsi = {text.data(), static_cast<std::uint32_t>(text.size())};
        ExpectVerdict(std::move(task), text == MARKER ? OXEL_AMSI_DETECTED : Status{});
    }

    // Checks two results apart: the returned status says whether the request was carried out, and
    // the item's status holds the verdict. A blocked file thus still comes with OXEL_SUCCESS. The
    // task is a copy of its own, since the scan writes into it.
    void ExpectVerdict(ScanTask task, Status verdict) {
        if (const Status status = Scan(task); !WasRefused(status)) {
            EXPECT_EQ(status, OXEL_SUCCESS);
            EXPECT_EQ(task.Item().status, verdict) << portable::ToUtf8(ViewOrEmpty(task.Item().locator));
            m_realtimeRequests.Add();
        }
    }

    // Runs one whole folder scan under a fresh id and judges it by its final report. The board
    // entry is opened before the request and closed right after it, before any check can leave the
    // method.
    void ScanTheFolder(Dice& dice) {
        const std::string id = m_board.Open();
        ScanTask task = ScanTask::ManualPath(Folder(), id);
        task.request.mode = ManualScanMode{dice.Below(4)};
        const Status status = Scan(task);
        const ScanBoard::Entry seen = m_board.Close(id);
        // A refusal is let off only if no final report was sent. A scan that did report is held to
        // the checks below, whatever it returned. The short wait keeps refused threads from
        // spinning through a shut-down.
        if (WasRefused(status) && seen.finalReports.empty()) {
            return dice.Linger(1);
        }

        SCOPED_TRACE(id + " returned " + testing::PrintToString(status));
        // Leaves only this step on failure. The thread goes on with its next scan, and the check
        // protects the front() below.
        ASSERT_EQ(seen.finalReports.size(), 1u);
        const ScanProgress& report = seen.finalReports.front();
        // A stop may come from SteerAScan or from the shut-down. The counts are not checked then,
        // as they depend on how far the scan had come.
        if (report.returnCode == OXEL_MANUAL_SCAN_STOPPED) {
            EXPECT_TRUE(seen.stopSent || m_shuttingDown) << "Nobody stopped it.";
            m_stoppedScans.Add();
            return;
        }
        EXPECT_EQ(report.returnCode, OXEL_SUCCESS);
        EXPECT_EQ(status, OXEL_SUCCESS);
        EXPECT_EQ(report.countedFiles, FILE_COUNT);
        // Includes the two archives, whose threats come to light in a rescan, so the final report
        // has to wait for the rescans as well.
        EXPECT_EQ(report.addedCount, THREAT_COUNT);
        m_completeScans.Add();
    }

    /// Any answer is right: the scan may have ended or not yet begun.
    void SteerAScan(Dice& dice) {
        dice.Linger(6);
        // Of twenty rolls, 0 stops, 1 to 5 pause and 6 to 19 resume. Resumes outnumber pauses so
        // that paused scans soon go on.
        const std::uint32_t roll = dice.Below(20);
        const CommandId command = roll == 0  ? CMD_SCAN_MANAGER_STOP
                                  : roll < 6 ? CMD_SCAN_MANAGER_PAUSE
                                             : CMD_SCAN_MANAGER_RESUME;
        if (const std::string id = m_board.Pick(dice, command == CMD_SCAN_MANAGER_STOP); !id.empty()) {
            std::ignore = Control(command, id);
        }
    }

    // Runs on a helper thread and once more at the end of RunFor. Tasks queued during the loop
    // wait for the next call.
    void RunRescans() {
        for (const TaskRecord& task : m_tasks.TakeAll()) {
            std::ignore = Scan(ScanTask::Rescan(task));  // Its scan's final report tells how it went.
            m_rescans.Add();
        }
    }

    /// None of these changes a verdict.
    void ChangeASetting(Dice& dice) {
        constexpr std::array SWITCHES{
            OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION,
            OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY,      OXEL_CFG_EVENT_DENY_LIST_ENABLE,
            OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE,         OXEL_CFG_SCMGR_REPORT_MD5};
        dice.Linger(10);
        const ConfigKey key = SWITCHES[dice.Below(SWITCHES.size())];
        // The value is stored before the event is sent, so the module finds the new value when it
        // hears of the change.
        Config().Set(key, dice.Flip());
        Announce(EVENT_ID_SYSTEM_CONFIG_CHANGE, Config().ChangeMessage({key}));

        const std::string_view context = dice.Flip() ? REALTIME_TRACKING_ID : MANUAL_CONTEXT_ID;
        // Makes 0 to 3 copies of one folder that holds none of the test's files. The list changes
        // in length, yet every file stays unexcluded, as RequestInRealTime expects.
        Config().Set(context, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST,
                     PathListMessage(std::vector<WString>(dice.Below(4), Root() + TEXT("elsewhere"))));
        Announce(EVENT_ID_SCAN_CONFIG_CHANGE, Config().ChangeMessage(context, {OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST}));

        // What the log lines read can be raced for too.
        standin::SetLogLevel(ToUnderlying(dice.Below(10) == 0 ? LogLevel::Detail : LogLevel::Error));
    }

    void Announce(std::uint32_t eventId, const OXEL_DataHandleWrapper& change) {
        if (const Status status = SendEvent(eventId, change); !WasRefused(status)) {
            EXPECT_EQ(status, OXEL_SUCCESS);
            // Counts events. One round of ChangeASetting sends two, so it can add two to the
            // tally.
            m_settingChanges.Add();
        }
    }

    RecordingPause m_noRecordings;
    ScanBoard m_board;
    TaskQueue m_tasks;
    // Atomic because the test's thread writes it while requesters and helpers read it.
    std::atomic<bool> m_shuttingDown = false;
};

// First one long life, measured at rest after each stage to show growth, then many short lives
// that end under load. Eight stages of a tenth of the length and a last part of a fifth fill it:
// with 5 seconds, 4 and 1.
TEST_F(Load, EveryRequestGetsItsVerdictAndEveryScanItsFinalReport) {
    constexpr int STAGES = 8;  // Of one long life, after which come many short ones.
    constexpr std::size_t HEAP_SLACK = 256 * 1024;
    const milliseconds length = std::chrono::seconds(FromEnvironment("OXEL_LOAD_SECONDS", 5));
    std::cout << "seed " << m_seed << '\n';

    // Taken before the module starts, so that all its handles count.
    const HandleCount handleCount;
    StartModule();
    std::vector<std::size_t> heap;
    std::vector<std::ptrdiff_t> handles;
    for (int stage = 0; stage < STAGES && !HasFailure(); ++stage) {
        RunFor(length / 10);
        heap.push_back(LiveHeapBytes());
        handles.push_back(handleCount.LeftOpen());
        std::cout << "at rest: " << heap.back() << " heap bytes, " << handles.back() << " handles" << std::endl;
    }
    // Also makes sure that all eight samples exist, which growthOf needs for its ranges.
    ASSERT_FALSE(HasFailure());
    // A late action may still hold a little at any one rest, so the least of each half stands for it.
    const auto growthOf = [](const auto& sampled) {
        // With eight stages it compares the least of samples 2 and 3 with the least of samples 6
        // and 7, leaving the first two to warm up. From 110 and 115 to 118 and 112 the growth is
        // 112 - 110 = 2. The max keeps a shrinking heap from wrapping round to a huge unsigned
        // number.
        const std::span samples(sampled);
        const auto before = std::ranges::min(samples.subspan(STAGES / 4, STAGES / 4));
        return std::max(before, std::ranges::min(samples.last(STAGES / 4))) - before;
    };
    EXPECT_LE(growthOf(heap), HEAP_SLACK);
    EXPECT_LE(growthOf(handles), 8);

    int shutDowns = 0;
    const auto end = std::chrono::steady_clock::now() + length / 5;
    // Starts with the module running. Each turn ends that life after 0 to 199 milliseconds of load
    // and starts another, so the module is running again after the loop. At least three shut-downs
    // happen, however short the run, unless a check fails.
    do {
        RunIntoShutDown(milliseconds(m_dice.Below(200)));
        ++shutDowns;
        StartModule();
    } while ((shutDowns < 3 || std::chrono::steady_clock::now() < end) && !HasFailure());

    std::cout << m_realtimeRequests.Total() << " real-time requests, " << m_completeScans.Total() << " complete and "
              << m_stoppedScans.Total() << " stopped manual scans, " << m_rescans.Total() << " rescans, "
              << m_settingChanges.Total() << " changes of settings, " << shutDowns << " shut-downs\n";
    // Guards against a run that passes because nothing was ever checked.
    EXPECT_GT(m_realtimeRequests.Total(), 0u);
    EXPECT_GT(m_completeScans.Total() + m_stoppedScans.Total(), 0u);
}

}  // namespace
}  // namespace oxel::test
