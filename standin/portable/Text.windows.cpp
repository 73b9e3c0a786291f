/*
 * Converts with one system call each way, into a buffer sized for the worst case and then cut to
 * the length written.
 */
#include "standin/portable/Text.h"

#include <limits>
#include <stdexcept>

namespace {

int LengthOf(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("text too long to convert");
    }
    return static_cast<int>(size);
}

}  // namespace

// Without MB_ERR_INVALID_CHARS both calls put U+FFFD in place of what is not valid.
oxel::WString oxel::portable::ToUtf16(std::string_view text) {
    // UTF-16 takes at most one unit per UTF-8 byte: four bytes become two units.
    WString wide(text.size(), WCHAR{});
    // The system's calls refuse a length of zero.
    if (!text.empty()) {
        const int length = LengthOf(text.size());
        wide.resize(static_cast<std::size_t>(
            MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), LengthOf(wide.size()))));
    }
    return wide;
}

std::string oxel::portable::ToUtf8(WStringView text) {
    // One unit needs at most three bytes; a surrogate pair needs four, within the six reserved for
    // it.
    std::string narrow(3 * text.size(), char{});
    if (!text.empty()) {
        narrow.resize(static_cast<std::size_t>(WideCharToMultiByte(
            CP_UTF8, 0, text.data(), LengthOf(text.size()), narrow.data(), LengthOf(narrow.size()), nullptr, nullptr)));
    }
    return narrow;
}
