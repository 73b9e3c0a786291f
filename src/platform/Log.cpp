#include "platform/Log.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <new>
#include <utility>

namespace oxel {
namespace {

/// The last part of a source file's path; the rest tells only where the module was built.
const WCHAR* FileName(const WCHAR* path) noexcept {
    const std::size_t separator = WStringView(path).find_last_of(TEXT("\\/"));
    return separator == WStringView::npos ? path : path + separator + 1;
}

/// Keeps the last error, which a later operand of the same line may be about to read.
void AppendNarrow(WString& line, std::string_view text) {
    const std::size_t start = line.size();
    line.resize(start + text.size());  // No byte becomes more than one character.
    const int size = static_cast<int>(text.size());
    const DWORD lastError = GetLastError();
    const int converted = MultiByteToWideChar(CP_ACP, 0, text.data(), size, line.data() + start, size);
    SetLastError(lastError);
    if (converted > 0) {
        line.resize(start + converted);
    } else {
        std::ranges::transform(text, line.data() + start, [](unsigned char byte) { return WCHAR{byte}; });
    }
}

}  // namespace

LogStream::LogStream(LogHandle handle, const WCHAR* module, LogLevel level, const WCHAR* file,
                     std::uint32_t line) noexcept
    : m_handle(handle), m_module(module), m_level(level), m_file(FileName(file)), m_line(line) {}

LogStream::~LogStream() {
    Flush();
}

void LogStream::Flush() noexcept {
    if (const LogHandle handle = std::exchange(m_handle, nullptr)) {
        Log_Flush(handle, m_module, ToUnderlying(m_level), m_file, m_line, m_text.empty() ? nullptr : m_text.data(),
                  static_cast<std::uint32_t>(m_text.size() * sizeof(WCHAR)));
    }
}

LogStream& LogStream::operator<<(WStringView text) noexcept {
    try {
        m_text += text;
    } catch (const std::bad_alloc&) {
        // The line goes out without this part.
    }
    return *this;
}

LogStream& LogStream::operator<<(std::string_view text) noexcept {
    try {
        AppendNarrow(m_text, text);
    } catch (const std::bad_alloc&) {
        // The line goes out without this part.
    }
    return *this;
}

LogStream& LogStream::operator<<(Radix number) noexcept {
    if (number.radix == 16) {
        return *this << static_cast<std::uint32_t>(number.value);
    }
    char digits[65];  // A sign and 64 binary digits.
    const char* const end = std::to_chars(digits, std::end(digits), number.value, number.radix).ptr;
    return *this << std::string_view(digits, end - digits);
}

LogStream& LogStream::AppendHex(std::uint64_t value) noexcept {
    if (value == 0) {
        return *this << "0";
    }
    char digits[16];
    const char* const end = std::to_chars(digits, std::end(digits), value, 16).ptr;
    return *this << "0x" << std::string_view(digits, end - digits);
}

}  // namespace oxel
