// The user's request to stop: the commands look at it, and hook to it what must happen at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

namespace oxel::standin {

/// Not std::stop_callback, nor the stop-token waits of std::condition_variable_any: with mingw-w64's runtime, a stop
/// callback that goes while another thread runs it waits for that on the runtime's atomic wait, whose wake-up can be
/// lost, and the command never ended. Here the hooks and their removal share one mutex.
class StopRequest {
public:
    /// Runs an action on the thread that asks for the stop, or at once if it has been asked for. Once the hook has
    /// gone, its action is not running and will not run.
    class Hook {
    public:
        Hook(const StopRequest& stop, std::function<void()> action);
        Hook(const Hook&) = delete;
        Hook& operator=(const Hook&) = delete;
        ~Hook();

    private:
        friend StopRequest;

        const StopRequest& m_stop;
        std::function<void()> m_action;
    };

    /// Runs the hooks the first time. False when it had been asked for already.
    bool Request();

    [[nodiscard]] bool Requested() const { return m_source.stop_requested(); }
    /// For what only looks whether it has been asked for.
    [[nodiscard]] std::stop_token Token() const { return m_source.get_token(); }

    /// Returns after `time`, or at once on the request. True when it has been asked for.
    bool WaitFor(std::chrono::milliseconds time) const;

private:
    std::stop_source m_source;  // has no callbacks
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_asked;
    mutable std::vector<Hook*> m_hooks;
};

}  // namespace oxel::standin
