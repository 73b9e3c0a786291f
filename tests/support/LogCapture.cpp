#include "support/LogCapture.h"

namespace oxel::test {
namespace {

auto LineWith(std::string_view text, LogCapture::Level level) {
    return [=](const standin::LogLine& line) {
        return (level.number == 0 || level.number == line.level) && line.text.find(text) != std::string::npos;
    };
}

}  // namespace

LogCapture::LogCapture() {
    standin::SetLogSink([this](const standin::LogLine& line) { m_lines.Add(line); });
    standin::SetLogLevel(ToUnderlying(LogLevel::Detail));
}

LogCapture::~LogCapture() {
    standin::SetLogLevel(0);
    standin::SetLogSink({});
}

std::size_t LogCapture::Count(std::string_view text, Level level) const {
    return m_lines.CountIf(LineWith(text, level));
}

bool LogCapture::WaitFor(std::string_view text, std::size_t count) const {
    return m_lines.WaitForMatch(LineWith(text, {}), count);
}

}  // namespace oxel::test
