// The scoped owner of a Windows handle that `CloseHandle` closes.
#pragma once

#include <utility>

#include <windows.h>

namespace oxel {

/// Takes either of Windows' two failure values, null and INVALID_HANDLE_VALUE, as "no handle".
/// Closing keeps the thread's last error, so a failure can still be reported after the clean-up.
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~ScopedHandle() { Reset(); }

    explicit operator bool() const { return m_handle != nullptr; }

    /// Null when it holds none.
    [[nodiscard]] HANDLE Get() const { return m_handle; }

    /// For a call that returns its handle through a pointer and null on failure: `OpenProcessToken(..., token.Put())`.
    [[nodiscard]] HANDLE* Put() {
        Reset();
        return &m_handle;
    }

    [[nodiscard]] HANDLE Release() { return std::exchange(m_handle, nullptr); }

    void Reset(HANDLE handle = nullptr) {
        if (HANDLE old = std::exchange(m_handle, handle == INVALID_HANDLE_VALUE ? nullptr : handle)) {
            const DWORD lastError = GetLastError();
            CloseHandle(old);
            SetLastError(lastError);
        }
    }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace oxel
