// Collects the log lines of every level while it lives.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "standin/kit/DebugLog.h"
#include "support/Recording.h"

namespace oxel::test {

class LogCapture {
public:
    /// A level as a number from 1 to 6 or by its name; by default any.
    struct Level {
        Level() : number(0) {}
        Level(int level) : number(level) {}
        Level(LogLevel level) : number(ToUnderlying(level)) {}

        std::uint32_t number;
    };

    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    [[nodiscard]] std::vector<standin::LogLine> Lines() const { return m_lines.All(); }
    void Clear() { m_lines.Clear(); }

    // Each looks for lines of which `text` is a part.
    [[nodiscard]] std::size_t Count(std::string_view text, Level level = {}) const;
    [[nodiscard]] bool Contains(std::string_view text, Level level = {}) const { return Count(text, level) != 0; }
    [[nodiscard]] bool WaitFor(std::string_view text, std::size_t count = 1) const;

private:
    Recording<standin::LogLine> m_lines;
};

}  // namespace oxel::test
