#include "standin/kit/DebugLog.h"

#include <kitDebugLog.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/WString.h"
#include "standin/portable/SharedMutex.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

constinit std::atomic<std::uint32_t> g_level = 0;

/// A line holds file names, which must not be able to forge another line or steer a terminal.
std::string WithoutControlCharacters(std::string text) {
    std::ranges::replace_if(
        text, [](unsigned char c) { return c < ' ' || c == 0x7F; }, ' ');
    return text;
}

class Destination {
public:
    /// Never destroyed: a thread may still log while the process exits.
    static Destination& Instance() {
        static Destination& instance = *std::make_unique<Destination>().release();
        return instance;
    }

    Destination() {
        m_standardError.set_level(spdlog::level::trace);
        m_standardError.set_pattern("%H:%M:%S.%e %t [%l] %v");
    }

    void SetSink(LogSink sink) {
        const std::lock_guard lock(m_mutex);
        m_sink = std::move(sink);
    }

    void Write(const LogLine& line) {
        using namespace spdlog::level;
        static constexpr std::array LEVELS{trace, debug, warn, warn, err, critical};
        const std::lock_guard lock(m_mutex);
        if (m_sink) {
            m_sink(line);
        } else {
            m_standardError.log(LEVELS[std::clamp<std::size_t>(line.level, 1, LEVELS.size()) - 1], "{}: {} ({}:{})",
                                line.module, WithoutControlCharacters(line.text), line.file, line.line);
        }
    }

private:
    // Not a std::mutex: on Windows the runtime gives one an event the first time that a thread waits for it and keeps
    // it while the mutex lives, and this one lives with the process, so a test that counts its handles found one more
    // whenever two of its threads happened to log at once.
    portable::SharedMutex m_mutex;
    LogSink m_sink;
    spdlog::logger m_standardError{"", std::make_shared<spdlog::sinks::stderr_sink_st>()};
};

}  // namespace

void SetLogLevel(std::uint32_t level) noexcept {
    g_level.store(level, std::memory_order_relaxed);
}

void SetLogSink(LogSink sink) {
    Destination::Instance().SetSink(std::move(sink));
}

}  // namespace oxel::standin

LogHandle Log_GetDefaultHandle() noexcept {
    return &oxel::standin::g_level;
}

std::uint32_t Log_GetLogLevel(LogHandle /*handle*/, const WCHAR* /*module*/) noexcept {
    return oxel::standin::g_level.load(std::memory_order_relaxed);
}

void Log_Flush(LogHandle /*handle*/, const WCHAR* module, std::uint32_t level, const WCHAR* file, std::uint32_t line,
               const WCHAR* text, std::uint32_t textBytes) noexcept {
    using namespace oxel::standin;
    using oxel::portable::ToUtf8;
    try {
        Destination::Instance().Write(
            {ToUtf8(module), level, ToUtf8(file), line, ToUtf8({text, textBytes / sizeof(WCHAR)}), text == nullptr});
    } catch (const std::exception&) {
        // Logging never fails its caller.
    }
}
