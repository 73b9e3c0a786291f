// Log lines: `LOG_ERROR << "InitKora error, iRet = " << status;`. A suppressed line evaluates none of its operands.
#pragma once

#include <kitDebugLog.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/FixedText.h"
#include "platform/WString.h"
#include "platform/abi/Flags.h"

namespace oxel {

enum class LogLevel : std::uint32_t {
    Detail = 1,   ///< Per-file timings and counters.
    Trace = 2,    ///< Entry, exit and progress.
    Warning = 3,  ///< Notable events and warnings.
    Notice = 4,   ///< A setting adjusted on load, an abnormal worker thread.
    Error = 5,    ///< Failed calls.
    Fatal = 6,    ///< Failures of start-up and shut-down.
};

// The names under which the logging library files a line. A few functions log on behalf of a sibling.
inline constexpr const WCHAR* LOG_MODULE_SCAN_MANAGER = TEXT("Hub Scan Manager");
inline constexpr const WCHAR* LOG_MODULE_KIT_COMMON = TEXT("Kit COMMON");
inline constexpr const WCHAR* LOG_MODULE_ACTION_MANAGER = TEXT("Hub Action Manager");
inline constexpr const WCHAR* LOG_MODULE_MANUAL_SCAN = TEXT("extManualScan");
inline constexpr const WCHAR* LOG_MODULE_KELVIX_SCAN_FLOW = TEXT("Plugin Kelvix Scan Flow");
inline constexpr const WCHAR* LOG_MODULE_KORA = TEXT("Plugin KORA");
inline constexpr const WCHAR* LOG_MODULE_REALTIME_SCAN_FLOW = TEXT("Plugin Realtime Scan Flow");
inline constexpr const WCHAR* LOG_MODULE_METRICS = TEXT("kitMetrics");

/// The library's handle when it wants lines of `level` from `module`, else null.
[[nodiscard]] inline LogHandle LogHandleIfEnabled(const WCHAR* module, LogLevel level) noexcept {
    const LogHandle handle = Log_GetDefaultHandle();
    if (handle == nullptr) {
        return nullptr;
    }
    const std::uint32_t lowestWanted = Log_GetLogLevel(handle, module);
    return lowestWanted != 0 && lowestWanted <= ToUnderlying(level) ? handle : nullptr;
}

/// A number in another radix than the log's usual hexadecimal.
struct Radix {
    std::int64_t value = 0;
    int radix = 16;
};

[[nodiscard]] constexpr Radix Decimal(std::integral auto value) noexcept {
    return {static_cast<std::int64_t>(value), 10};
}

/// One line, written when the stream goes out of scope. It never throws: a line that finds no memory is cut short.
/// Numbers, enums and flag words appear as "0" or as "0x" and hexadecimal digits; bools and pointers as "1" or "0".
class LogStream {
public:
    /// `module` and `file` are constants and are not copied.
    LogStream(LogHandle handle, const WCHAR* module, LogLevel level, const WCHAR* file, std::uint32_t line) noexcept;
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream();

    /// Writes the line, at most once.
    void Flush() noexcept;

    LogStream& operator<<(WStringView text) noexcept;
    LogStream& operator<<(std::string_view text) noexcept;
    LogStream& operator<<(Radix number) noexcept;

    /// A literal, or a record's text field, which need not be terminated.
    template <typename Char, std::size_t Size>
    LogStream& operator<<(const Char (&field)[Size]) noexcept {
        return *this << FieldText(field);
    }

    template <typename Pointer>
    requires std::is_pointer_v<Pointer> LogStream& operator<<(const Pointer& pointer) noexcept {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Pointer>>;
        if constexpr (IS_CHARACTER<Pointee>) {
            return pointer != nullptr ? *this << std::basic_string_view<Pointee>(pointer) : *this << "(NULL)";
        } else {
            return *this << (pointer != nullptr);
        }
    }

    template <std::integral Integer>
    LogStream& operator<<(Integer value) noexcept {
        if constexpr (std::is_same_v<Integer, bool>) {
            return *this << (value ? "1" : "0");
        } else if constexpr (IS_CHARACTER<Integer>) {
            return *this << std::basic_string_view<Integer>(&value, 1);
        } else if constexpr (sizeof(Integer) <= sizeof(std::uint32_t)) {
            return AppendHex(static_cast<std::uint32_t>(value));
        } else {
            return AppendHex(static_cast<std::uint64_t>(value));
        }
    }

    template <typename Enum>
    requires std::is_enum_v<Enum> LogStream& operator<<(Enum value) noexcept { return *this << ToUnderlying(value); }

    template <typename Enum>
    LogStream& operator<<(Flags<Enum> flags) noexcept {
        return *this << flags.Bits();
    }

private:
    template <typename T>
    static constexpr bool IS_CHARACTER = std::is_same_v<T, char> || std::is_same_v<T, WCHAR>;

    LogStream& AppendHex(std::uint64_t value) noexcept;

    LogHandle m_handle;
    const WCHAR* m_module;
    LogLevel m_level;
    const WCHAR* m_file;
    std::uint32_t m_line;
    WString m_text;
};

}  // namespace oxel

// The build gives the utility library a module name of its own.
#ifndef OXEL_LOG_MODULE
#define OXEL_LOG_MODULE LOG_MODULE_SCAN_MANAGER
#endif

/// A line under the given module name. The loop runs once or not at all, and unlike an `if` takes no stray `else`.
#define LOG_AS(module, level)                                                                                        \
    for (LogHandle logHandle = ::oxel::LogHandleIfEnabled(module, level); logHandle != nullptr; logHandle = nullptr) \
    ::oxel::LogStream(logHandle, module, level, TEXT(__FILE__), __LINE__)

#define LOG_AT(level) LOG_AS(::oxel::OXEL_LOG_MODULE, level)
#define LOG_DETAIL LOG_AT(::oxel::LogLevel::Detail)
#define LOG_TRACE LOG_AT(::oxel::LogLevel::Trace)
#define LOG_WARNING LOG_AT(::oxel::LogLevel::Warning)
#define LOG_NOTICE LOG_AT(::oxel::LogLevel::Notice)
#define LOG_ERROR LOG_AT(::oxel::LogLevel::Error)
#define LOG_FATAL LOG_AT(::oxel::LogLevel::Fatal)
