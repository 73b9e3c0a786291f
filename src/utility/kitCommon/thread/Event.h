// A Windows event, owned by scope.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <windows.h>

#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {

/// Tests as false when default-constructed or when its creation failed; every operation on it then fails.
/// A failure leaves its reason in the thread's last error.
class Event {
public:
    enum class Kind { AutoReset, ManualReset };
    enum class State { Clear, Signalled };

    Event() = default;

    /// With a name that is in use, opens that event as it is.
    explicit Event(Kind kind, State state = State::Clear, const char* name = nullptr)
        : m_handle(CreateEventA(nullptr, kind == Kind::ManualReset, state == State::Signalled, name)) {}

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    [[nodiscard]] HANDLE Get() const { return m_handle.Get(); }

    bool Set() const { return SetEvent(Get()) != FALSE; }
    bool Reset() const { return ResetEvent(Get()) != FALSE; }

    /// True when the event was signalled in time.
    bool Wait(DWORD milliseconds = INFINITE) const { return WaitForSingleObject(Get(), milliseconds) == WAIT_OBJECT_0; }

private:
    ScopedHandle m_handle;
};

/// The position of the signalled event, the lowest when several are; none after the time-out or a failed wait.
template <class... Events>
std::optional<std::size_t> WaitForAny(DWORD milliseconds, const Events&... events) {
    const std::array handles{events.Get()...};
    const DWORD index = WaitForMultipleObjects(sizeof...(events), handles.data(), FALSE, milliseconds) - WAIT_OBJECT_0;
    return index < handles.size() ? std::optional<std::size_t>(index) : std::nullopt;
}

}  // namespace oxel
