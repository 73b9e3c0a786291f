// The two pools of workers that run file scans off the thread that receives them. They know nothing of files or scans.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "filescan/Requester.h"
#include "platform/abi/Status.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel {

/// The number of workers for a configured count: 1 to 16 stand, anything else gives 2.
[[nodiscard]] std::uint32_t WorkerCountFor(std::uint32_t configured);

/// A queue, and a group of workers that all serve it.
class CASIOServiceBase {
public:
    CASIOServiceBase(const CASIOServiceBase&) = delete;
    CASIOServiceBase& operator=(const CASIOServiceBase&) = delete;

    /// The handler runs once, on one worker; an exception that leaves it is logged. Posting itself may throw.
    void Post(std::function<void()> handler);

    /// Lets the queue drain and joins the workers; the pool can then be started again. Not for its own workers.
    Status Stop();

protected:
    /// What a worker logs.
    struct WorkerTexts {
        std::string_view started;
        std::string_view stopped;
        std::string_view failed;
    };

    explicit CASIOServiceBase(std::uint32_t threadCount);
    ~CASIOServiceBase();

    /// Runs `threadProc` on each new worker. A failure leaves the pool stopped.
    Status Start(const std::function<void()>& threadProc, int priority);

    /// Serves the queue on the calling worker until the pool stops.
    void Serve(const WorkerTexts& texts);

private:
    struct Service;  // Keeps asio out of this header.

    const std::unique_ptr<Service> m_service;
    const std::uint32_t m_threadCount;
    const DWORD m_parentThreadId;
};

/// The pool of one multi-thread manual scan. It counts the tasks in flight, so that the dispatcher can bound them.
class CASIOServiceHelper final : public CASIOServiceBase {
public:
    /// Counts as one task in flight for as long as it lives.
    class Place {
    public:
        explicit Place(CASIOServiceHelper& pool);
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place();

    private:
        CASIOServiceHelper& m_pool;
    };

    /// With a requester, the workers run as it.
    CASIOServiceHelper(std::uint32_t threadCount, std::uint32_t slotLimit, std::optional<Requester> requester);
    ~CASIOServiceHelper();

    Status Init(int priority);

    /// Signalled exactly while no task is in flight.
    [[nodiscard]] const Event& IdleEvent() const { return m_idle; }
    /// Signalled while fewer tasks than the slot limit are in flight.
    [[nodiscard]] const Event& SlotFreeEvent() const { return m_slotFree; }

private:
    void ManualScanThreadProc();
    bool CreateEvents();

    const std::uint32_t m_slotLimit;
    const std::optional<Requester> m_requester;

    std::mutex m_lock;  ///< Keeps the events in step with the count. They are waited on without it.
    std::uint32_t m_pending = 0;
    Event m_idle;
    Event m_slotFree;
};

/// The pool that takes the actions of real-time scans after their requests have been answered.
class CASIOServiceRealtimeAsyncScanActionHelper final : public CASIOServiceBase {
public:
    explicit CASIOServiceRealtimeAsyncScanActionHelper(std::uint32_t threadCount) : CASIOServiceBase(threadCount) {}
    ~CASIOServiceRealtimeAsyncScanActionHelper();

    Status Init();

private:
    void ThreadProc();
};

}  // namespace oxel
