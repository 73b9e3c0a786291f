// Lets a test make a chosen Windows call fail with a chosen error.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <windows.h>

namespace oxel::standin {

/// Which calls a fault hits; by default all of them, on every thread.
struct FaultFilter {
    std::basic_string<WCHAR> subject{};  ///< Only calls whose path, key or name contains this text.
    std::size_t skip = 0;                ///< So many matching calls succeed first.
    std::size_t times = std::numeric_limits<std::size_t>::max();
};

/// While it lives, the named call fails: `ScopedFault fault("CreateFileW", ERROR_SHARING_VIOLATION, {.times = 1});`.
/// A call that returns its error or an NTSTATUS returns `error`; any other leaves it as the last error.
class ScopedFault {
public:
    ScopedFault(std::string call, DWORD error, FaultFilter filter = {});
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    ~ScopedFault();

    /// How many calls it has failed so far.
    [[nodiscard]] std::size_t Hits() const;

private:
    friend std::optional<DWORD> InjectedError(std::string_view call, std::basic_string_view<WCHAR> subject);

    /// The error of the first of `faults` that fails this call; each that it matches counts it. The same on both
    /// systems, whose lists differ only in their locks: the caller holds the one over `faults`.
    static std::optional<DWORD> FirstToFail(std::span<ScopedFault* const> faults, std::string_view call,
                                            std::basic_string_view<WCHAR> subject);

    std::string m_call;
    DWORD m_error;
    FaultFilter m_filter;
    std::size_t m_matches = 0;
    std::size_t m_hits = 0;
};

}  // namespace oxel::standin
