// The wide formatter of Windows' C run-time. Numbers are left to this system's C library.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "standin/windows/text/Unicode.h"

using namespace oxel::standin;

namespace {

constexpr int NO_PRECISION = -1;
constexpr int LARGEST_FIELD = 100'000'000;
constexpr int POINTER_DIGITS = 16;

enum class Size { Default, Byte, Short, Long, Wide64 };

struct Conversion {
    std::string flags;
    int width = 0;
    int precision = NO_PRECISION;
    Size size = Size::Default;
    WCHAR type = 0;
};

class Formatter {
public:
    Formatter(std::u16string_view format, va_list arguments) : m_format(format) { va_copy(m_arguments, arguments); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;
    ~Formatter() { va_end(m_arguments); }

    /// None for an invalid format.
    std::optional<std::u16string> Run() {
        while (!m_format.empty()) {
            if (!Skip(u"%") || m_format.starts_with(u'%')) {
                m_text += Take();
            } else if (!Append(ParseConversion())) {
                return std::nullopt;
            }
        }
        return std::move(m_text);
    }

private:
    WCHAR Take() {
        const WCHAR next = m_format.empty() ? u'\0' : m_format.front();
        m_format.remove_prefix(m_format.empty() ? 0 : 1);
        return next;
    }

    bool Skip(std::u16string_view prefix) {
        const bool found = m_format.starts_with(prefix);
        m_format.remove_prefix(found ? prefix.size() : 0);
        return found;
    }

    int ParseNumber() {
        if (Skip(u"*")) {
            return std::clamp(va_arg(m_arguments, int), -LARGEST_FIELD, LARGEST_FIELD);
        }
        int number = 0;
        while (m_format.find_first_of(u"0123456789") == 0) {
            number = std::min(number * 10 + (Take() - u'0'), LARGEST_FIELD);
        }
        return number;
    }

    Size ParseSize() {
        if (Skip(u"I32")) {
            return Size::Default;
        }
        if (Skip(u"I64") || Skip(u"ll") || Skip(u"I") || Skip(u"z")) {
            return Size::Wide64;
        }
        if (Skip(u"h")) {
            return Skip(u"h") ? Size::Byte : Size::Short;
        }
        if (Skip(u"L") || Skip(u"F") || Skip(u"N")) {
            return Size::Default;
        }
        return Skip(u"l") ? Size::Long : Size::Default;
    }

    Conversion ParseConversion() {
        Conversion conversion;
        while (m_format.find_first_of(u"-+ 0#") == 0) {
            conversion.flags += static_cast<char>(Take());
        }
        conversion.width = ParseNumber();
        if (Skip(u".")) {
            conversion.precision = std::max(ParseNumber(), NO_PRECISION);
        }
        conversion.size = ParseSize();
        conversion.type = Take();
        return conversion;
    }

    bool Append(Conversion conversion) {
        switch (conversion.type) {
            case u'c':
            case u'C':
                AppendPadded(conversion, std::u16string(1, static_cast<WCHAR>(va_arg(m_arguments, int))));
                return true;
            case u's':
            case u'S':
                AppendPadded(conversion, NextText(conversion));
                return true;
            case u'p':
                conversion = {conversion.flags, conversion.width, POINTER_DIGITS, Size::Wide64, u'X'};
                [[fallthrough]];
            case u'd':
            case u'i':
            case u'u':
            case u'o':
            case u'x':
            case u'X':
                if (conversion.size == Size::Wide64) {
                    return AppendNumber(conversion, "ll", va_arg(m_arguments, long long));
                }
                return AppendNumber(conversion, ShortPrefix(conversion.size), va_arg(m_arguments, int));
            case u'e':
            case u'E':
            case u'f':
            case u'g':
            case u'G':
                return AppendNumber(conversion, "", va_arg(m_arguments, double));
            default:
                return false;
        }
    }

    static const char* ShortPrefix(Size size) { return size == Size::Byte ? "hh" : (size == Size::Short ? "h" : ""); }

    std::u16string NextText(const Conversion& conversion) {
        const void* text = va_arg(m_arguments, const void*);
        const auto limit = static_cast<std::size_t>(conversion.precision);
        if (!text) {
            return std::u16string(u"(null)").substr(0, limit);
        }
        if (conversion.size == Size::Short || (conversion.type == u'S' && conversion.size != Size::Long)) {
            const auto* narrow = static_cast<const char*>(text);
            return ToUtf16({narrow, conversion.precision < 0 ? std::strlen(narrow) : strnlen(narrow, limit)});
        }
        const auto* wide = static_cast<const WCHAR*>(text);
        return {wide, wcsnlen(wide, limit)};
    }

    void AppendPadded(const Conversion& conversion, const std::u16string& item) {
        const auto width = static_cast<std::size_t>(std::abs(conversion.width));
        const std::size_t padding = width - std::min(width, item.size());
        if (conversion.width < 0 || conversion.flags.find('-') != std::string::npos) {
            m_text.append(item).append(padding, u' ');
        } else {
            m_text.append(padding, conversion.flags.find('0') != std::string::npos ? u'0' : u' ').append(item);
        }
    }

    template <class Number>
    bool AppendNumber(const Conversion& conversion, const char* prefix, Number number) {
        const std::string format = '%' + conversion.flags + "*.*" + prefix + static_cast<char>(conversion.type);
        const auto print = [&](char* buffer, std::size_t capacity) {
            return std::snprintf(buffer, capacity, format.c_str(), conversion.width, conversion.precision, number);
        };
        const int length = print(nullptr, 0);
        if (length < 0) {
            return false;
        }
        std::string digits(static_cast<std::size_t>(length), '\0');
        print(digits.data(), digits.size() + 1);
        m_text += ToUtf16(digits);
        return true;
    }

    std::u16string_view m_format;
    va_list m_arguments;
    std::u16string m_text;
};

}  // namespace

int vswprintf_s(WCHAR* buffer, std::size_t capacity, const WCHAR* format, va_list arguments) {
    if (!buffer || capacity == 0) {
        return -1;
    }
    const auto text = format ? Formatter(format, arguments).Run() : std::nullopt;
    if (!text || text->size() >= capacity) {
        buffer[0] = 0;
        return -1;
    }
    std::copy_n(text->c_str(), text->size() + 1, buffer);
    return static_cast<int>(text->size());
}

int swprintf_s(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vswprintf_s(buffer, capacity, format, arguments);
    va_end(arguments);
    return length;
}
