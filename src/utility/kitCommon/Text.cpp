#include "utility/kitCommon/Text.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>

#include "platform/ScopeExit.h"
#include "platform/abi/Digests.h"

namespace oxel {
namespace {

constexpr int THROUGH_TERMINATOR = -1;
constexpr WCHAR FIRST_NON_ASCII = 0x80;

/// The system's mapping, kept only when mapping back gives the character again. The C run-time's towlower would
/// follow the host's locale, and in the default one leaves every letter beyond ASCII as it is.
WCHAR MapCase(WCHAR character, DWORD map, DWORD mapBack) {
    WCHAR mapped = character;
    WCHAR back = 0;
    const bool pairs = LCMapStringEx(LOCALE_NAME_INVARIANT, map, &character, 1, &mapped, 1, nullptr, nullptr, 0) == 1 &&
                       LCMapStringEx(LOCALE_NAME_INVARIANT, mapBack, &mapped, 1, &back, 1, nullptr, nullptr, 0) == 1 &&
                       back == character;
    return pairs ? mapped : character;
}

}  // namespace

Status MultiByteToWide(const char* text, WString& wide, UINT codePage) try {
    wide.clear();
    if (text == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const int length = MultiByteToWideChar(codePage, 0, text, THROUGH_TERMINATOR, nullptr, 0);
    if (length < 1) {
        return OXEL_ERR_NARROW_TO_WIDE;
    }
    wide.resize(length);
    if (MultiByteToWideChar(codePage, 0, text, THROUGH_TERMINATOR, wide.data(), length) < 1) {
        wide.clear();
        return StatusFromWin32(GetLastError());
    }
    wide.resize(wcslen(wide.c_str()));
    return OXEL_SUCCESS;
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

Status MultiByteToWideString(const std::string& text, WString& wide, UINT codePage) {
    return MultiByteToWide(text.c_str(), wide, codePage);
}

Status WideToMultiByte(const WCHAR* text, int length, char*& buffer, int& bytesWritten, UINT codePage) {
    if (text == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size < 1) {
        return OXEL_ERR_WIDE_TO_NARROW;
    }
    std::free(buffer);
    buffer = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (buffer == nullptr) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    const int written = WideCharToMultiByte(codePage, 0, text, length, buffer, size, nullptr, nullptr);
    if (written < 1) {
        return StatusFromWin32(GetLastError());
    }
    bytesWritten = written;
    return OXEL_SUCCESS;
}

Status WideToMultiByteString(const WCHAR* text, std::string& narrow, UINT codePage) try {
    narrow.clear();
    char* buffer = nullptr;
    const ScopeExit freeBuffer([&] { std::free(buffer); });
    int bytesWritten = 0;
    const Status status = WideToMultiByte(text, THROUGH_TERMINATOR, buffer, bytesWritten, codePage);
    if (Succeeded(status)) {
        narrow = buffer;
    }
    return status;
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

Status WideToUtf8String(const WCHAR* text, std::string& utf8) {
    return text != nullptr ? WideToMultiByteString(text, utf8, CP_UTF8) : OXEL_INVALID_PARAM;
}

void DigestToHex(const std::uint8_t* digest, std::string& hex) {
    if (digest == nullptr) {
        return;
    }
    constexpr std::string_view DIGITS = "0123456789abcdef";
    hex.clear();
    for (const std::uint8_t byte : std::span(digest, sizeof(Sha1Digest))) {
        hex += DIGITS[byte / DIGITS.size()];
        hex += DIGITS[byte % DIGITS.size()];
    }
}

std::string HexOf(const Sha1Digest& digest) {
    std::string hex;
    DigestToHex(digest.data(), hex);
    return hex;
}

Status ReplaceAll(WString& text, WStringView find, WStringView replacement, ReplaceMode mode) try {
    const bool restart = mode == ReplaceMode::Restart;
    // Each replacement must shorten the text, or new matches could go on forming around the last replacement.
    const bool mayNotEnd = restart && replacement.size() >= find.size();
    if (text.empty() || find.empty() || replacement.empty() || mayNotEnd) {
        return OXEL_INVALID_PARAM;
    }
    for (auto at = text.find(find); at != WString::npos; at = text.find(find, restart ? 0 : at + replacement.size())) {
        text.replace(at, find.size(), replacement);
    }
    return OXEL_SUCCESS;
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

void SplitString(WStringView text, std::vector<WString>& parts, WStringView delimiters) {
    for (auto start = text.find_first_not_of(delimiters); start != WStringView::npos;) {
        const auto end = text.find_first_of(delimiters, start);
        parts.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}

WCHAR LowerCase(WCHAR character) {
    if (character >= FIRST_NON_ASCII) {
        return MapCase(character, LCMAP_LOWERCASE, LCMAP_UPPERCASE);
    }
    return character >= 'A' && character <= 'Z' ? static_cast<WCHAR>(character - 'A' + 'a') : character;
}

WCHAR UpperCase(WCHAR character) {
    if (character >= FIRST_NON_ASCII) {
        return MapCase(character, LCMAP_UPPERCASE, LCMAP_LOWERCASE);
    }
    return character >= 'a' && character <= 'z' ? static_cast<WCHAR>(character - 'a' + 'A') : character;
}

WString ToLower(WString text) {
    for (WCHAR& character : text) {
        character = LowerCase(character);
    }
    return text;
}

bool EqualsNoCase(WStringView left, WStringView right) {
    return std::ranges::equal(left, right, [](WCHAR l, WCHAR r) { return l == r || LowerCase(l) == LowerCase(r); });
}

bool StartsWithNoCase(WStringView text, WStringView prefix) {
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace oxel
