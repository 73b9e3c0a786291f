#include "standin/windows/FileNames.h"

#include <bit>
#include <cstddef>

namespace oxel::standin {
namespace {

constexpr char32_t ESCAPE_BASE = 0xF000;
constexpr char32_t FIRST_NON_ASCII = 0x80;
constexpr char32_t HIGH_SURROGATE = 0xD800;
constexpr char32_t LOW_SURROGATE = 0xDC00;
constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

bool IsEscape(char32_t c) {
    return (c & ~0xFFU) == ESCAPE_BASE;
}

bool IsSurrogate(char32_t c, char32_t kind) {
    return (c & ~0x3FFU) == kind;
}

bool IsSurrogate(char32_t c) {
    return IsSurrogate(c, HIGH_SURROGATE) || IsSurrogate(c, LOW_SURROGATE);
}

bool IsForbidden(char32_t c) {
    return c < ' ' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|';
}

std::size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < FIRST_SUPPLEMENTARY ? 3 : 4;
}

/// The character that `text` begins with, when that is a well-formed sequence of two to four bytes.
std::optional<char32_t> DecodeSequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length < 2 || length > 4 || length > text.size()) {
        return std::nullopt;
    }
    char32_t c = lead & (0x7FU >> length);
    for (const unsigned char next : text.substr(1, length - 1)) {
        if (std::countl_one(next) != 1) {
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3FU);
    }
    if (Utf8Length(c) != length || c > LAST_CODE_POINT || IsSurrogate(c)) {
        return std::nullopt;
    }
    return c;
}

void AppendSequence(std::string& text, char32_t c) {
    std::size_t following = Utf8Length(c) - 1;
    text += static_cast<char>(0xFF80U >> following | c >> 6 * following);
    while (following-- > 0) {
        text += static_cast<char>(0x80U | (c >> 6 * following & 0x3FU));
    }
}

void AppendUtf16(WString& text, char32_t c) {
    if (c >= FIRST_SUPPLEMENTARY) {
        text += static_cast<WCHAR>(HIGH_SURROGATE + ((c - FIRST_SUPPLEMENTARY) >> 10));
        c = LOW_SURROGATE + (c & 0x3FFU);
    }
    text += static_cast<WCHAR>(c);
}

}  // namespace

void AppendWindowsName(WString& path, std::string_view hostName) {
    while (!hostName.empty()) {
        const char32_t byte = static_cast<unsigned char>(hostName.front());
        char32_t c = ESCAPE_BASE + byte;
        std::size_t length = 1;
        if (byte < FIRST_NON_ASCII) {
            const bool wouldBeStripped = hostName.size() == 1 && (byte == '.' || byte == ' ');
            c = IsForbidden(byte) || byte == '%' || wouldBeStripped ? c : byte;
        } else if (const auto decoded = DecodeSequence(hostName); decoded && !IsEscape(*decoded)) {
            c = *decoded;
            length = Utf8Length(c);
        }
        AppendUtf16(path, c);
        hostName.remove_prefix(length);
    }
}

WString ToWindowsName(std::string_view hostName) {
    WString name;
    AppendWindowsName(name, hostName);
    return name;
}

bool AppendHostName(std::string& path, WStringView windowsName) {
    const std::size_t start = path.size();
    for (std::size_t i = 0; i < windowsName.size(); ++i) {
        const char32_t c = windowsName[i];
        if (IsForbidden(c) || c == ESCAPE_BASE || c == ESCAPE_BASE + '/') {
            return false;
        }
        if (c < FIRST_NON_ASCII || IsEscape(c)) {
            path += static_cast<char>(c);
        } else if (!IsSurrogate(c)) {
            AppendSequence(path, c);
        } else if (IsSurrogate(c, HIGH_SURROGATE) && ++i < windowsName.size() &&
                   IsSurrogate(windowsName[i], LOW_SURROGATE)) {
            AppendSequence(path, FIRST_SUPPLEMENTARY + ((c - HIGH_SURROGATE) << 10) + (windowsName[i] - LOW_SURROGATE));
        } else {
            return false;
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
