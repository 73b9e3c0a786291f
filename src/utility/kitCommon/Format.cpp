/*
 * Formats in two passes: LengthEstimate walks the format and its arguments to find an upper limit
 * for the text, then vswprintf_s writes into a buffer sized from it. The walk must take the same
 * arguments in the same order as the formatter, since one missed argument would make it misread
 * those that follow. When a buffer cannot be allocated, FormatV leaves the target unchanged and
 * GetItemLengthF falls back to its upper limit.
 */
#include "utility/kitCommon/Format.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "platform/Log.h"

namespace oxel {
namespace {

// The most that an item's text needs beyond its width and precision.
constexpr std::size_t CHARACTER_ROOM = 2;
constexpr std::size_t RADIX_PREFIX_ROOM = 2;
constexpr std::size_t NULL_TEXT_ROOM = 6;
constexpr std::size_t INTEGER_ROOM = 32;
constexpr std::size_t EXPONENT_ROOM = 128;
constexpr int FIXED_POINT_ROOM = 318;
constexpr int DEFAULT_PRECISION = 6;
constexpr int LARGEST_FIELD = 100'000'000;

/// Walks a format with its arguments, to find a length that the formatted text does not exceed.
class LengthEstimate {
public:
    // Works on a copy, so the caller's list is still at its first argument when the real
    // formatting starts.
    LengthEstimate(WStringView format, va_list arguments) : m_format(format) { va_copy(m_arguments, arguments); }
    LengthEstimate(const LengthEstimate&) = delete;
    LengthEstimate& operator=(const LengthEstimate&) = delete;
    ~LengthEstimate() { va_end(m_arguments); }

    // For "%5d%%" the conversion counts 32 + 5 and the escaped percent sign 1, which makes 38.
    std::size_t Run() {
        std::size_t length = 0;
        while (!m_format.empty()) {
            if (!Skip(TEXT("%"))) {
                m_format.remove_prefix(1);
                ++length;
            } else {
                length += Skip(TEXT("%")) ? 1 : Conversion();
            }
        }
        return length;
    }

private:
    bool Skip(WStringView prefix) {
        const bool found = m_format.starts_with(prefix);
        m_format.remove_prefix(found ? prefix.size() : 0);
        return found;
    }

    WStringView SkipAnyOf(WStringView characters) {
        const WStringView run = m_format.substr(0, m_format.find_first_not_of(characters));
        m_format.remove_prefix(run.size());
        return run;
    }

    int Number() {
        if (Skip(TEXT("*"))) {
            // The clamp keeps std::abs defined for any int passed as a width.
            return std::clamp(va_arg(m_arguments, int), -LARGEST_FIELD, LARGEST_FIELD);
        }
        int number = 0;
        for (const WCHAR digit : SkipAnyOf(TEXT("0123456789"))) {
            // Capping after each digit keeps number * 10 + 9 within an int, however many digits
            // follow.
            number = std::min(number * 10 + (digit - TEXT('0')), LARGEST_FIELD);
        }
        return number;
    }

    std::size_t Conversion() {
        const bool radixPrefix = SkipAnyOf(TEXT("-+ 0#")).find(TEXT('#')) != WStringView::npos;
        // A negative '*' width means left alignment in printf, so only its size counts.
        const int width = std::abs(Number());
        // -1 stands for no precision, while a lone "." gives 0, which for a string means no
        // characters.
        const int precision = Skip(TEXT(".")) ? Number() : -1;
        const WStringView size = SkipAnyOf(TEXT("FLNhlzI6432"));
        // A format that ends inside a conversion gives a null type, for which Item takes no
        // argument and adds no room.
        const WCHAR type = m_format.empty() ? WCHAR{} : m_format.front();
        m_format.remove_prefix(m_format.empty() ? 0 : 1);
        return (radixPrefix ? RADIX_PREFIX_ROOM : 0) + Item(type, size, width, precision);
    }

    std::size_t Item(WCHAR type, WStringView size, int width, int precision) {
        const auto isOneOf = [type](WStringView types) { return types.find(type) != WStringView::npos; };
        const std::size_t field = static_cast<std::size_t>(width) + std::max(precision, 0);
        if (isOneOf(TEXT("cC"))) {
            va_arg(m_arguments, int);
            return std::max<std::size_t>(CHARACTER_ROOM, width);
        }
        if (isOneOf(TEXT("sS"))) {
            // %s is wide unless marked h, and %S is narrow unless marked l. A wrong choice would
            // scan the text with the wrong character size.
            const bool narrow = size == TEXT("h") || (type == TEXT('S') && size != TEXT("l"));
            return std::max<std::size_t>(narrow ? TextLength<char>(precision) : TextLength<WCHAR>(precision), width);
        }
        if (isOneOf(TEXT("diuxXopn"))) {
            va_arg(m_arguments, std::uint64_t);  // Every argument takes one 8-byte slot.
            return INTEGER_ROOM + field;
        }
        if (isOneOf(TEXT("eEgG"))) {
            va_arg(m_arguments, double);
            return EXPONENT_ROOM + field;
        }
        return type == TEXT('f') ? GetItemLengthF(m_arguments, width, std::max(precision, 0)) : 0;
    }

    /// With a precision the text need not be terminated.
    template <class Char>
    std::size_t TextLength(int precision) {
        const Char* text = va_arg(m_arguments, const Char*);
        if (text == nullptr) {
            return NULL_TEXT_ROOM;
        }
        std::size_t length = 0;
        // The count is checked before the character is read, so a precision of 3 never touches
        // text[3]. A negative precision becomes a huge size and sets no limit.
        while (length != static_cast<std::size_t>(precision) && text[length] != Char{}) {
            ++length;
        }
        return length;
    }

    WStringView m_format;
    va_list m_arguments;
};

std::optional<WString> AllocateBuffer(std::size_t length, std::string_view operation) try {
    // Zero-filled, so wcslen finds an end even if nothing was written.
    return WString(length, WCHAR{});
} catch (const std::bad_alloc&) {
    LOG_ERROR << "Failed to allocate memory in " << operation << ". Buffer length = " << length;
    return std::nullopt;
}

}  // namespace

void Format(WString& text, const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatV(text, format, arguments);
    va_end(arguments);
}

void FormatV(WString& text, const WCHAR* format, va_list arguments) {
    // The added 4 leaves room for the terminator even when the estimate is 0.
    const std::size_t capacity = LengthEstimate(ViewOrEmpty(format), arguments).Run() * 2 + 4;
    // Not into `text` itself, which may be one of the arguments.
    if (std::optional<WString> buffer = AllocateBuffer(capacity, "FormatV")) {
        vswprintf_s(buffer->data(), capacity, format, arguments);
        buffer->resize(wcslen(buffer->c_str()));
        text = std::move(*buffer);
    }
}

std::size_t GetItemLengthF(va_list& arguments, int width, int precision) {
    // The list comes by reference, so the caller's walk moves on past this argument.
    const double value = va_arg(arguments, double);
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317, which fits.
    const auto capacity = static_cast<std::size_t>(std::max(precision + FIXED_POINT_ROOM, width)) + 1;
    std::optional<WString> buffer = AllocateBuffer(capacity, "GetItemLengthF");
    if (!buffer) {
        return capacity;
    }
    // The six extra decimals cover a "%f" without precision, which arrives here as 0. An explicit
    // precision is merely overestimated.
    swprintf_s(buffer->data(), capacity, TEXT("%*.*f"), width, precision + DEFAULT_PRECISION, value);
    return wcslen(buffer->c_str());
}

}  // namespace oxel
