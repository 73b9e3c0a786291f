#include "standin/windows/text/Unicode.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cwctype>
#include <optional>

#include "standin/windows/core/Errors.h"
#include "standin/windows/text/CodePoints.h"

using namespace oxel::standin;

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

/// Stores as much as there is room for, and counts all of it.
template <class Unit>
struct Output {
    using value_type = Unit;

    void push_back(Unit unit) {
        if (count < capacity) {
            buffer[count] = unit;
        }
        ++count;
    }

    Unit* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
};

/// False when something had to be replaced.
template <class From, class To>
bool Transcode(std::basic_string_view<From> text, Output<To>& output) {
    bool valid = true;
    while (!text.empty()) {
        const std::optional<char32_t> character = TakeCodePoint(text);
        valid = valid && character;
        AppendCodePoint(output, character.value_or(REPLACEMENT));
    }
    return valid;
}

template <class To, class From>
std::basic_string<To> Transcoded(std::basic_string_view<From> text, std::size_t longestGrowth) {
    std::basic_string<To> result(text.size() * longestGrowth, To{});
    Output<To> output{result.data(), result.size()};
    Transcode(text, output);
    result.resize(output.count);
    return result;
}

template <class From, class To>
int Convert(UINT codePage, bool strict, const From* text, int length, To* buffer, int capacity) {
    const bool knownCodePage = codePage == CP_ACP || codePage == CP_UTF8;
    if (!knownCodePage || !text || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && !buffer)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const auto size = length == -1 ? std::char_traits<From>::length(text) + 1 : static_cast<std::size_t>(length);
    Output<To> output{buffer, static_cast<std::size_t>(capacity)};
    if (!Transcode(std::basic_string_view(text, size), output) && strict) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (output.count > (capacity == 0 ? std::size_t{INT_MAX} : output.capacity)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    return static_cast<int>(output.count);
}

/// Only letters that pair one to one have a case. Otherwise a look-alike such as the Kelvin sign would equal "k", and
/// a file could hide behind an exclusion that does not name it.
WCHAR MapCase(WCHAR character, wint_t (*map)(wint_t, locale_t), wint_t (*mapBack)(wint_t, locale_t)) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!unicode) {
        return character;
    }
    const wint_t mapped = map(character, unicode);
    return mapBack(mapped, unicode) == character ? static_cast<WCHAR>(mapped) : character;
}

}  // namespace

std::u16string oxel::standin::ToUtf16(std::string_view text) {
    return Transcoded<WCHAR>(text, 1);
}

std::string oxel::standin::ToUtf8(std::u16string_view text) {
    return Transcoded<char>(text, 3);
}

int oxel::standin::CompareNoCase(std::u16string_view left, std::u16string_view right) {
    const auto [l, r] = std::ranges::mismatch(left, right, [](WCHAR a, WCHAR b) { return towlower(a) == towlower(b); });
    return (l == left.end() ? -1 : towlower(*l)) - (r == right.end() ? -1 : towlower(*r));
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* buffer, int capacity) {
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    return FaultInjected(__func__) ? 0 : Convert(codePage, strict, text, length, buffer, capacity);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* buffer, int capacity,
                        const char* defaultChar, BOOL* usedDefaultChar) {
    if (defaultChar || usedDefaultChar) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    return FaultInjected(__func__) ? 0 : Convert(codePage, strict, text, length, buffer, capacity);
}

WCHAR towlower(WCHAR character) {
    if (character >= FIRST_NON_ASCII) {
        return MapCase(character, towlower_l, towupper_l);
    }
    return character >= u'A' && character <= u'Z' ? static_cast<WCHAR>(character - u'A' + u'a') : character;
}

WCHAR towupper(WCHAR character) {
    if (character >= FIRST_NON_ASCII) {
        return MapCase(character, towupper_l, towlower_l);
    }
    return character >= u'a' && character <= u'z' ? static_cast<WCHAR>(character - u'a' + u'A') : character;
}

int LCMapStringEx(const WCHAR* localeName, DWORD flags, const WCHAR* source, int sourceLength, WCHAR* destination,
                  int destinationLength, void* versionInformation, void* reserved, LONG_PTR sortHandle) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const bool lower = flags == LCMAP_LOWERCASE;
    if (!localeName || *localeName != 0 || (!lower && flags != LCMAP_UPPERCASE) || !source || sourceLength == 0 ||
        sourceLength < -1 || destinationLength < 0 || versionInformation || reserved || sortHandle != 0 || !unicode) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const auto size = sourceLength == -1 ? wcslen(source) + 1 : static_cast<std::size_t>(sourceLength);
    if (destinationLength == 0) {
        return static_cast<int>(size);
    }
    if (!destination || size > static_cast<std::size_t>(destinationLength)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // Surrogates have no case of their own; the C library leaves them as they are.
    std::transform(source, source + size, destination, [&](WCHAR character) {
        return static_cast<WCHAR>(lower ? towlower_l(character, unicode) : towupper_l(character, unicode));
    });
    return static_cast<int>(size);
}

std::size_t wcslen(const WCHAR* text) {
    return std::char_traits<WCHAR>::length(text);
}

std::size_t wcsnlen(const WCHAR* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != 0) {
        ++length;
    }
    return length;
}

int _wcsicmp(const WCHAR* left, const WCHAR* right) {
    return CompareNoCase(left, right);
}

int _wcsnicmp(const WCHAR* left, const WCHAR* right, std::size_t limit) {
    return CompareNoCase({left, wcsnlen(left, limit)}, {right, wcsnlen(right, limit)});
}
