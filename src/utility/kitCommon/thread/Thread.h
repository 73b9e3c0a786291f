// A Windows thread, for owners that must wait for it with a time-out or give it up.
#pragma once

#include <functional>
#include <memory>

#include <windows.h>

#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {

/// Unlike `std::thread` it is not joined: a thread that outlives this object runs on, so its body must own what it
/// uses unless the owner has seen `Wait` succeed. An exception that leaves the body is logged and ends the thread.
class Thread {
public:
    using Body = std::function<void()>;

    Thread() = default;

    /// Creates the thread suspended. Tests as false when that failed; the last error tells why.
    explicit Thread(Body body);
    Thread(Thread&& other) noexcept = default;
    Thread& operator=(Thread&& other) noexcept;

    /// Ends a thread that was never resumed.
    ~Thread();

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    [[nodiscard]] HANDLE Get() const { return m_handle.Get(); }
    [[nodiscard]] DWORD Id() const { return m_id; }
    [[nodiscard]] bool IsSuspended() const { return m_body != nullptr; }

    /// Lets the body run.
    bool Resume();

    /// True when the thread has ended in time.
    bool Wait(DWORD milliseconds = INFINITE) const;

    /// The last resort for a thread that does not end. What its body owns is lost.
    void Terminate();

private:
    ScopedHandle m_handle;
    DWORD m_id = 0;
    std::unique_ptr<Body> m_body;  ///< Ours until `Resume` hands it to the thread.
};

}  // namespace oxel
