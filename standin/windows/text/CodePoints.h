// UTF-8 and UTF-16, one character at a time. For the stand-in's own sources.
#pragma once

#include <optional>
#include <string_view>

namespace oxel::standin {

inline constexpr char32_t FIRST_NON_ASCII = 0x80;
inline constexpr char32_t HIGH_SURROGATE = 0xD800;
inline constexpr char32_t LOW_SURROGATE = 0xDC00;
inline constexpr char32_t SURROGATES_END = 0xE000;
inline constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;

/// Takes one character from the text. Of a broken sequence it takes as much as was well-formed, and gives none.
inline std::optional<char32_t> TakeCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    if (lead < FIRST_NON_ASCII) {
        return lead;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        return std::nullopt;
    }
    // The second byte's range shuts out overlong forms, surrogates and what lies beyond U+10FFFF.
    unsigned lowest = lead == 0xE0 ? 0xA0 : (lead == 0xF0 ? 0x90 : 0x80);
    unsigned highest = lead == 0xED ? 0x9F : (lead == 0xF4 ? 0x8F : 0xBF);
    const int trailing = lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3);
    char32_t character = lead & (0x3FU >> trailing);
    for (int i = 0; i < trailing; ++i, lowest = 0x80, highest = 0xBF) {
        const unsigned next = text.empty() ? 0 : static_cast<unsigned char>(text.front());
        if (next < lowest || next > highest) {
            return std::nullopt;
        }
        character = character << 6 | (next & 0x3F);
        text.remove_prefix(1);
    }
    return character;
}

inline std::optional<char32_t> TakeCodePoint(std::u16string_view& text) {
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (first < HIGH_SURROGATE || first >= SURROGATES_END) {
        return first;
    }
    const char32_t second = text.empty() ? 0 : text.front();
    if (first >= LOW_SURROGATE || second < LOW_SURROGATE || second >= SURROGATES_END) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    return FIRST_SUPPLEMENTARY + ((first - HIGH_SURROGATE) << 10 | (second - LOW_SURROGATE));
}

/// Appends the character as UTF-8 to a text of bytes, and as UTF-16 to a wide one.
template <class Text>
void AppendCodePoint(Text& text, char32_t character) {
    using Unit = typename Text::value_type;
    const auto put = [&text](char32_t unit) { text.push_back(static_cast<Unit>(unit)); };
    if (character < (sizeof(Unit) == 1 ? FIRST_NON_ASCII : FIRST_SUPPLEMENTARY)) {
        put(character);
    } else if constexpr (sizeof(Unit) == 1) {
        const int trailing = character < 0x800 ? 1 : (character < FIRST_SUPPLEMENTARY ? 2 : 3);
        put(0xFF80U >> trailing | character >> (6 * trailing));
        for (int i = trailing - 1; i >= 0; --i) {
            put(0x80 | (character >> (6 * i) & 0x3F));
        }
    } else {
        put(HIGH_SURROGATE + ((character - FIRST_SUPPLEMENTARY) >> 10));
        put(LOW_SURROGATE + (character & 0x3FF));
    }
}

}  // namespace oxel::standin
