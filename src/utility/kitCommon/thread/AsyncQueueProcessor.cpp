#include "utility/kitCommon/thread/AsyncQueueProcessor.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/ScopeExit.h"
#include "utility/kitCommon/thread/Event.h"
#include "utility/kitCommon/thread/RunGuarded.h"

namespace oxel {
namespace {

/// With more abandoned threads than this still alive, a stuck one is no longer replaced.
constexpr std::size_t ABANDONED_THREAD_LIMIT = 10;
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1'000'000;

std::int64_t PerformanceCounter() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

/// What one processing thread shares with the monitor.
struct AsyncThreadContext {
    Event exitEvent{Event::Kind::AutoReset};
    std::atomic<std::int64_t> startCounter = 0;  ///< When it began its latest item.
    std::atomic<bool> busy = false;
};

struct ProcessingThreadRecord {
    Thread thread;
    std::shared_ptr<AsyncThreadContext> context;
};

enum class SpawnFailure { Memory, ExitEvent, Thread };

}  // namespace

/// The items, and the work of a processing thread.
class AsyncQueueProcessor::Queue {
public:
    explicit Queue(std::uint32_t bound) : m_bound(bound) {}

    Status Put(const OXEL_DataHandleWrapper& message) try {
        OXEL_DataHandleWrapper copy = message.Duplicate();
        if (copy.IsNull() && !message.IsNull()) {
            return OXEL_ERR_OUT_OF_MEMORY;
        }
        const std::scoped_lock lock(m_mutex);
        if (m_items.size() > m_bound) {
            LOG_WARNING << "PutToAsyncQueue queue full, size = " << m_items.size();
            return OXEL_ERR_QUEUE_FULL;
        }
        m_items.push_back(std::move(copy));
        LOG_TRACE << "PutToAsyncQueue successfully, size = " << m_items.size();
        if (m_items.size() == 1) {
            notEmpty.Set();
        }
        return OXEL_SUCCESS;
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }

    void AsyncProcessingThread(AsyncThreadContext& context) {
        constexpr std::size_t EXIT = 0;
        while (WaitForAny(INFINITE, context.exitEvent, notEmpty) != EXIT) {
            ProcessItems(context);
        }
        LOG_TRACE << "Processing thread exit:" << GetCurrentThreadId();
    }

    ProcessFunction function;
    Event notEmpty;
    std::atomic<bool> enabled = false;

private:
    void ProcessItems(AsyncThreadContext& context) {
        std::optional<OXEL_DataHandleWrapper> item = Take();
        if (item && function) {
            context.startCounter = PerformanceCounter();
            context.busy = true;
            RunGuarded("An async queue item", [&] { function(*item); });
            context.busy = false;
        }
    }

    std::optional<OXEL_DataHandleWrapper> Take() {
        const std::scoped_lock lock(m_mutex);
        std::optional<OXEL_DataHandleWrapper> item;
        if (!m_items.empty()) {
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        if (m_items.empty()) {
            notEmpty.Reset();
        }
        return item;
    }

    const std::uint32_t m_bound;
    std::mutex m_mutex;
    std::deque<OXEL_DataHandleWrapper> m_items;
};

/// Keeps the processing threads. Once its own thread runs, nobody else touches them.
class AsyncQueueProcessor::Monitor {
public:
    Monitor(std::shared_ptr<Queue> queue, const Limits& limits, std::int64_t counterFrequency)
        : m_queue(std::move(queue)), m_limits(limits), m_counterFrequency(counterFrequency) {}

    [[nodiscard]] const Event& StopEvent() const { return m_stopEvent; }

    bool PrepareFirstThread() {
        const std::optional<SpawnFailure> failure = Spawn();
        if (failure == SpawnFailure::Memory) {
            LOG_ERROR << "Failed to create aysnc thread local storage";  // The established spelling.
        } else if (failure == SpawnFailure::ExitEvent) {
            LOG_ERROR << "Failed to create async thread exit event";
        } else if (failure == SpawnFailure::Thread) {
            LOG_ERROR << "Failed to create processing thread for the async queue.";
        }
        return !failure;
    }

    /// Lets the current thread serve the queue. False when it could not be resumed.
    bool ResumeCurrent() { return m_current.thread.Resume(); }

    /// Unless shut-down has begun.
    void Enable() {
        const std::scoped_lock lock(m_stopMutex);
        m_queue->enabled = !m_stopping;
    }

    void RequestStop() {
        const std::scoped_lock lock(m_stopMutex);
        m_stopping = true;
        m_queue->enabled = false;
        m_stopEvent.Set();
    }

    void MonitorProcessThreadWork() {
        while (WaitForSingleObject(m_stopEvent.Get(), m_limits.monitorPeriodMs) == WAIT_TIMEOUT) {
            RunGuarded("AsyncQueueProcessor::CheckTimeout", [this] { CheckTimeout(); });
        }
        StopAllThreads();
        LOG_TRACE << "MonitorProcessThreadWork EXIT";
    }

private:
    /// Makes a new, suspended thread the current one.
    std::optional<SpawnFailure> Spawn() try {
        auto context = std::make_shared<AsyncThreadContext>();
        if (!context->exitEvent) {
            return SpawnFailure::ExitEvent;
        }
        Thread thread([queue = m_queue, context] { queue->AsyncProcessingThread(*context); });
        if (!thread) {
            return SpawnFailure::Thread;
        }
        m_current = {std::move(thread), std::move(context)};
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return SpawnFailure::Memory;
    }

    /// Whole seconds go first: a million times the ticks of a fast counter would overflow within hours.
    [[nodiscard]] std::int64_t MicrosecondsOnItem(const ProcessingThreadRecord& record) const {
        const std::int64_t start = record.context->startCounter;
        const std::int64_t ticks = PerformanceCounter() - start;
        return ticks / m_counterFrequency * MICROSECONDS_PER_SECOND +
               ticks % m_counterFrequency * MICROSECONDS_PER_SECOND / m_counterFrequency;
    }

    void CheckTimeout() {
        CheckAbnormalThreads();
        if (!m_current.context || !m_current.context->busy) {
            return;
        }
        const std::int64_t elapsedUs = MicrosecondsOnItem(m_current);
        LOG_TRACE << "proc time:" << elapsedUs << ", timeout:" << m_limits.itemTimeoutUs;
        if (elapsedUs > m_limits.itemTimeoutUs) {
            LogAbnormal(m_current, "timeout, put into the abnormal thread list", LogLevel::Warning, LogLevel::Notice);
            CreateProcessingThread();
        }
    }

    void CheckAbnormalThreads() {
        std::erase_if(m_abandoned, [this](const ProcessingThreadRecord& record) {
            LOG_DETAIL << "Check abnormal thread ID:" << record.thread.Id();
            if (record.thread.Wait(0)) {
                LogAbnormal(record, "gracefully stopped.", LogLevel::Notice, LogLevel::Warning);
                return true;
            }
            LOG_WARNING << "Abnormal thread[" << record.thread.Id()
                        << "] processing time:" << MicrosecondsOnItem(record);
            return false;
        });
    }

    static void LogAbnormal(const ProcessingThreadRecord& record, const char* text, LogLevel first, LogLevel second) {
        for (const LogLevel level : {first, second}) {
            LOG_AT(level) << "Abnormal thread[" << record.thread.Id() << "] " << text;
        }
    }

    /// Abandons the current thread and replaces it. The queue stays disabled when that is not possible.
    void CreateProcessingThread() {
        m_queue->enabled = false;
        if (m_abandoned.size() > ABANDONED_THREAD_LIMIT) {
            LOG_TRACE << "Reach abnormal thread count limit, disable async queue feature";
            return;
        }
        m_current.context->exitEvent.Set();
        m_abandoned.push_back(std::exchange(m_current, {}));

        const std::optional<SpawnFailure> failure = Spawn();
        if (failure == SpawnFailure::Memory) {
            LOG_FATAL << "Memory allocation failed during creating async processing thread.";
        } else if (failure == SpawnFailure::ExitEvent) {
            LOG_FATAL << "Exit event allocation failed during creating async processing thread.";
        } else if (failure == SpawnFailure::Thread) {
            LOG_WARNING << "Create new thread for processing item failed.";
        } else if (ResumeCurrent()) {
            Enable();
        }
    }

    static void StopThread(ProcessingThreadRecord record, DWORD waitMs) {
        if (!record.thread) {
            return;
        }
        record.context->exitEvent.Set();
        if (!record.thread.Wait(waitMs)) {
            LOG_WARNING << "Wait for async processing thread[" << record.thread.Id() << "] to exit timeout.";
            record.thread.Terminate();
        }
    }

    void StopAllThreads() {
        StopThread(std::exchange(m_current, {}), m_limits.threadExitWaitMs);
        for (ProcessingThreadRecord& record : std::exchange(m_abandoned, {})) {
            StopThread(std::move(record), 0);
        }
    }

    const std::shared_ptr<Queue> m_queue;
    const Limits m_limits;
    const std::int64_t m_counterFrequency;
    const Event m_stopEvent{Event::Kind::AutoReset};
    std::mutex m_stopMutex;  // Keeps a replacement that overlaps the shut-down from enabling the queue again.
    bool m_stopping = false;
    ProcessingThreadRecord m_current;
    std::vector<ProcessingThreadRecord> m_abandoned;
};

AsyncQueueProcessor::AsyncQueueProcessor(std::uint32_t itemTimeoutUs, DWORD monitorPeriodMs, std::uint32_t queueBound,
                                         DWORD monitorShutdownWaitMs, DWORD threadExitWaitMs)
    : m_limits{itemTimeoutUs, monitorPeriodMs, monitorShutdownWaitMs, threadExitWaitMs},
      m_queue(std::make_shared<Queue>(queueBound)) {}

AsyncQueueProcessor::~AsyncQueueProcessor() {
    if (m_monitor) {
        Deinit();
    }
}

void AsyncQueueProcessor::SetProcessFunction(ProcessFunction function) {
    m_queue->function = std::move(function);
}

bool AsyncQueueProcessor::Init() {
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency)) {
        LOG_ERROR << "Failed to query performance frequency";
        return false;
    }
    m_queue->notEmpty = Event(Event::Kind::ManualReset);
    ScopeExit closeQueueEvent([this] { m_queue->notEmpty = {}; });
    auto monitor = std::make_shared<Monitor>(m_queue, m_limits, frequency.QuadPart);
    if (!m_queue->notEmpty || !monitor->StopEvent()) {
        LOG_ERROR << "Failed to create event for async queue processor";
        return false;
    }
    if (!monitor->PrepareFirstThread()) {
        return false;
    }
    m_monitorThread = Thread([monitor] { monitor->MonitorProcessThreadWork(); });
    if (!m_monitorThread) {
        LOG_ERROR << "Failed to create monitor thread for async queue.";
        return false;
    }
    closeQueueEvent.Dismiss();
    m_monitor = std::move(monitor);
    LOG_TRACE << "Async queue lib init success";
    return true;
}

bool AsyncQueueProcessor::Start() {
    if (!m_monitorThread.IsSuspended()) {
        return IsEnabled();
    }
    if (!m_monitor->ResumeCurrent()) {
        LOG_ERROR << "Failed to resume processing thread for async queue.";
        return false;  // Both threads stay suspended, and end unrun with their owners.
    }
    if (!m_monitorThread.Resume()) {
        // Only the monitor's exit stops the processing thread: it exits here instead. The queue was never enabled,
        // so no put was taken that nobody would serve.
        LOG_ERROR << "Failed to resume monitor thread for async queue.";
        m_monitor->RequestStop();
        m_monitor->MonitorProcessThreadWork();
        return false;
    }
    m_monitor->Enable();
    return IsEnabled();
}

Status AsyncQueueProcessor::PutToAsyncQueue(const OXEL_DataHandleWrapper* message) {
    if (!IsEnabled()) {
        return OXEL_ERR_QUEUE_DISABLED;
    }
    return message != nullptr ? m_queue->Put(*message) : OXEL_INVALID_PARAM;
}

bool AsyncQueueProcessor::IsEnabled() const {
    return m_queue->enabled;
}

bool AsyncQueueProcessor::Deinit() {
    if (m_monitor) {
        m_monitor->RequestStop();
        // Threads that were never started have nothing to finish, and end with their owners.
        if (!m_monitorThread.IsSuspended() && !m_monitorThread.Wait(m_limits.monitorShutdownWaitMs)) {
            LOG_WARNING << "Monitor thread shutdown timeout";
            m_monitorThread.Terminate();
        }
        m_monitorThread = {};
        m_monitor.reset();
    }
    LOG_TRACE << "deinit finish";
    return true;
}

}  // namespace oxel
