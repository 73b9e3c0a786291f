// Threads and their priorities.

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <future>
#include <map>
#include <system_error>
#include <thread>

#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/core/Waitable.h"

using namespace oxel::standin;

namespace {

constexpr LONG_PTR CURRENT_THREAD = -2;
constexpr DWORD COUNT_FAILED = 0xFFFFFFFF;

/// An unprivileged thread could never take back a higher nice value, but it may enter and leave the batch policy at
/// will. That makes it give way to interactive work. A policy that the host chose itself is left alone.
void SetBatchPolicy(pid_t thread, bool batch) {
    const int policy = sched_getscheduler(thread);
    if (policy == SCHED_OTHER || policy == SCHED_BATCH) {
        const sched_param none{};
        sched_setscheduler(thread, batch ? SCHED_BATCH : SCHED_OTHER, &none);
    }
}

/// Keeps the library that holds the code mapped for good, since an abandoned thread may return into it at any time.
void PinLibraryOf(LPTHREAD_START_ROUTINE routine) {
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(routine), &library) != 0) {
        dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

/// Signalled when the thread has ended or was given up.
class ThreadObject final : public Waitable {
public:
    ThreadObject() = default;
    ThreadObject(LPTHREAD_START_ROUTINE routine, DWORD suspendCount)
        : m_routine(routine), m_suspendCount(suspendCount) {}

    /// Called by the thread itself, first and last.
    void OnStart(pid_t id) {
        const std::scoped_lock lock(m_mutex);
        m_id = id;
    }
    void OnExit() {
        OnStart(0);
        Signal();
    }

    /// False when the thread was terminated before it was let go.
    bool AwaitResume() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_suspendCount == 0 || m_terminated; });
        return m_suspendCount == 0;
    }

    DWORD Resume() {
        const std::scoped_lock lock(m_mutex);
        m_changed.notify_one();
        return m_suspendCount == 0 || m_terminated ? m_suspendCount : m_suspendCount--;
    }

    DWORD Suspend() {
        const std::scoped_lock lock(m_mutex);
        return m_suspendCount == 0 ? Fail(ERROR_NOT_SUPPORTED, COUNT_FAILED) : m_suspendCount++;
    }

    void Terminate() {
        std::unique_lock lock(m_mutex);
        m_terminated = true;
        m_changed.notify_one();
        const bool running = m_suspendCount == 0 && m_id != 0;
        lock.unlock();
        if (running) {
            PinLibraryOf(m_routine);
        }
        Signal();
    }

    void SetPriority(int priority) {
        const std::scoped_lock lock(m_mutex);
        m_priority = priority;
        if (m_id != 0) {
            SetBatchPolicy(m_id, priority < THREAD_PRIORITY_NORMAL);
        }
    }

    [[nodiscard]] int Priority() const { return m_priority; }

private:
    const LPTHREAD_START_ROUTINE m_routine = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    pid_t m_id = 0;  ///< 0 once it has ended, when Linux may give the id to another.
    DWORD m_suspendCount = 0;
    bool m_terminated = false;
    std::atomic<int> m_priority = THREAD_PRIORITY_NORMAL;
};

struct ThreadList {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<ThreadObject>> byId;
};

/// Ties an object to the calling thread for as long as that lives.
class ThreadBinding {
public:
    explicit ThreadBinding(std::shared_ptr<ThreadObject> object)
        : m_object(object ? std::move(object) : std::make_shared<ThreadObject>()) {
        m_object->OnStart(gettid());
        auto& threads = Immortal<ThreadList>();
        const std::scoped_lock lock(threads.mutex);
        threads.byId[static_cast<DWORD>(gettid())] = m_object;
    }
    ThreadBinding(const ThreadBinding&) = delete;
    ThreadBinding& operator=(const ThreadBinding&) = delete;
    ~ThreadBinding() {
        auto& threads = Immortal<ThreadList>();
        const std::scoped_lock lock(threads.mutex);
        threads.byId.erase(static_cast<DWORD>(gettid()));
        m_object->OnExit();
    }

private:
    std::shared_ptr<ThreadObject> m_object;
};

/// The calling thread's id. The first call binds the thread to the object given, or to a new one.
DWORD BindThisThread(std::shared_ptr<ThreadObject> object = nullptr) {
    thread_local DWORD id = 0;
    if (id == 0) {
        id = static_cast<DWORD>(gettid());
        thread_local const ThreadBinding binding(std::move(object));
    }
    return id;
}

std::shared_ptr<ThreadObject> FindThread(DWORD id) {
    auto& threads = Immortal<ThreadList>();
    const std::scoped_lock lock(threads.mutex);
    const auto found = threads.byId.find(id);
    return found != threads.byId.end() ? found->second : Fail<std::shared_ptr<ThreadObject>>(ERROR_INVALID_PARAMETER);
}

std::shared_ptr<ThreadObject> ThreadOf(HANDLE handle) {
    return handle == GetCurrentThread() ? FindThread(BindThisThread()) : ObjectOf<ThreadObject>(handle);
}

void ThreadMain(const std::shared_ptr<ThreadObject>& thread, std::promise<DWORD> id, LPTHREAD_START_ROUTINE routine,
                void* parameter) {
    // Bound first, so unbound last: the handle is signalled only after the routine's thread-local objects are gone.
    const DWORD ownId = BindThisThread(thread);
    thread->SetPriority(THREAD_PRIORITY_NORMAL);  // Linux passes the creator's on; Windows does not.
    id.set_value(ownId);
    if (thread->AwaitResume()) {
        routine(parameter);
    }
}

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags,
                    DWORD* threadId) {
    if (FaultInjected(__func__)) {
        return nullptr;
    }
    // Held back once more than was asked for, until the caller's results are in place.
    const auto thread = std::make_shared<ThreadObject>(routine, (flags & CREATE_SUSPENDED) != 0 ? 2 : 1);
    std::promise<DWORD> promise;
    std::future<DWORD> future = promise.get_future();
    try {
        std::thread(ThreadMain, thread, std::move(promise), routine, parameter).detach();
    } catch (const std::system_error&) {
        return Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
    }
    const DWORD id = future.get();
    HANDLE handle = AddHandle(thread);
    if (!handle) {
        thread->Terminate();
        return nullptr;
    }
    if (threadId) {
        *threadId = id;
    }
    thread->Resume();
    return handle;
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(CURRENT_THREAD);
}

DWORD GetCurrentThreadId() {
    return BindThisThread();
}

HANDLE OpenThread(DWORD, BOOL, DWORD threadId) {
    const auto thread = FindThread(threadId);
    return thread && !FaultInjected(__func__) ? AddHandle(thread) : nullptr;
}

DWORD ResumeThread(HANDLE thread) {
    const auto object = ThreadOf(thread);
    return object && !FaultInjected(__func__) ? object->Resume() : COUNT_FAILED;
}

DWORD SuspendThread(HANDLE thread) {
    const auto object = ThreadOf(thread);
    return object ? object->Suspend() : COUNT_FAILED;
}

BOOL TerminateThread(HANDLE thread, DWORD) {
    const auto object = ThreadOf(thread);
    if (object) {
        object->Terminate();
    }
    return object != nullptr;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const auto object = ThreadOf(thread);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    const bool ordinary = priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST;
    if (!ordinary && priority != THREAD_PRIORITY_IDLE && priority != THREAD_PRIORITY_TIME_CRITICAL) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    object->SetPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    const auto object = ThreadOf(thread);
    return object && !FaultInjected(__func__) ? object->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetThreadPriorityBoost(HANDLE thread, BOOL) {
    return ThreadOf(thread) && !FaultInjected(__func__);
}

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, HANDLE*) {
    return ThreadOf(thread) ? Fail(ERROR_NO_TOKEN) : FALSE;
}
