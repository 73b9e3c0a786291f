#include "standin/windows/FileNames.h"

#include <cstddef>

#include "standin/windows/text/CodePoints.h"

namespace oxel::standin {
namespace {

constexpr char32_t ESCAPE_BASE = 0xF000;

bool IsEscape(char32_t c) {
    return (c & ~0xFFU) == ESCAPE_BASE;
}

bool IsForbidden(char32_t c) {
    return c < ' ' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|';
}

/// Whether a character of a host name has to travel as escaped bytes.
bool NeedsEscape(char32_t c, bool isLast) {
    const bool wouldBeStripped = isLast && (c == '.' || c == ' ');
    return IsForbidden(c) || c == '%' || wouldBeStripped || IsEscape(c);
}

}  // namespace

void AppendWindowsName(WString& path, std::string_view hostName) {
    while (!hostName.empty()) {
        std::string_view rest = hostName;
        if (const std::optional<char32_t> c = TakeCodePoint(rest); c && !NeedsEscape(*c, rest.empty())) {
            AppendCodePoint(path, *c);
            hostName = rest;
        } else {
            AppendCodePoint(path, ESCAPE_BASE + static_cast<unsigned char>(hostName.front()));
            hostName.remove_prefix(1);
        }
    }
}

WString ToWindowsName(std::string_view hostName) {
    WString name;
    AppendWindowsName(name, hostName);
    return name;
}

bool AppendHostName(std::string& path, WStringView windowsName) {
    const std::size_t start = path.size();
    while (!windowsName.empty()) {
        const std::optional<char32_t> c = TakeCodePoint(windowsName);
        if (!c || IsForbidden(*c) || *c == ESCAPE_BASE || *c == ESCAPE_BASE + '/') {
            return false;
        }
        if (IsEscape(*c)) {
            path += static_cast<char>(*c);
        } else {
            AppendCodePoint(path, *c);
        }
    }
    const std::string_view name = std::string_view(path).substr(start);
    return !name.empty() && name != "." && name != "..";
}

std::optional<std::string> ToHostName(WStringView windowsName) {
    std::string name;
    return AppendHostName(name, windowsName) ? std::optional(name) : std::nullopt;
}

}  // namespace oxel::standin
