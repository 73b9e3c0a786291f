// A bounded queue of messages that one thread works off in order, watched by a monitor that replaces it when it sticks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <windows.h>

#include "platform/abi/Status.h"
#include "utility/kitCommon/thread/Thread.h"

namespace oxel {

class OXEL_DataHandleWrapper;

/// Use, once: `SetProcessFunction`, `Init`, `Start`, any number of puts from any thread, `Deinit`.
class AsyncQueueProcessor {
public:
    /// Runs on two threads at once only while an abandoned thread is still inside it. Such a call may even outlast
    /// the processor, so the function must own whatever it uses.
    using ProcessFunction = std::function<void(OXEL_DataHandleWrapper& message)>;

    AsyncQueueProcessor(std::uint32_t itemTimeoutUs, DWORD monitorPeriodMs, std::uint32_t queueBound,
                        DWORD monitorShutdownWaitMs, DWORD threadExitWaitMs);
    AsyncQueueProcessor(const AsyncQueueProcessor&) = delete;
    AsyncQueueProcessor& operator=(const AsyncQueueProcessor&) = delete;

    /// Drops the items that are still queued.
    ~AsyncQueueProcessor();

    /// Without one, items are taken and dropped.
    void SetProcessFunction(ProcessFunction function);

    /// Prepares both threads, suspended. The processor stays disabled.
    bool Init();

    /// Lets the threads run and enables the processor; tells whether it is enabled.
    bool Start();

    /// Queues a deep copy of the message. The queue is full when it holds one item more than its bound.
    Status PutToAsyncQueue(const OXEL_DataHandleWrapper* message);

    [[nodiscard]] bool IsEnabled() const;

    /// Disables the processor and ends its threads, by force once their waits have run out. Always true.
    bool Deinit();

private:
    class Queue;
    class Monitor;

    struct Limits {
        std::uint32_t itemTimeoutUs;
        DWORD monitorPeriodMs;
        DWORD monitorShutdownWaitMs;
        DWORD threadExitWaitMs;
    };

    const Limits m_limits;

    // Shared with the threads, since one that was given up may come back after the processor is gone.
    std::shared_ptr<Queue> m_queue;
    std::shared_ptr<Monitor> m_monitor;
    Thread m_monitorThread;
};

}  // namespace oxel
