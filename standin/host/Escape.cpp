#include "standin/host/Escape.h"

#include <bit>
#include <cstdio>
#include <optional>

namespace oxel::standin {
namespace {

constexpr char32_t ESCAPED_BYTE_BASE = 0xDC00;

struct Character {
    std::string_view bytes;
    std::optional<char32_t> code;  ///< Empty for a byte that begins no valid UTF-8 sequence.

    [[nodiscard]] bool IsPrintable() const { return code && *code >= ' ' && (*code < 0x7F || *code > 0x9F); }
};

Character FirstCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length == 0) {
        return {text.substr(0, 1), lead};
    }
    const Character invalid{text.substr(0, 1), std::nullopt};
    if (length < 2 || length > 4 || length > text.size()) {
        return invalid;
    }
    char32_t code = lead & (0x7FU >> length);
    for (const char next : text.substr(1, length - 1)) {
        if (std::countl_one(static_cast<unsigned char>(next)) != 1) {
            return invalid;
        }
        code = (code << 6) | (static_cast<unsigned char>(next) & 0x3FU);
    }
    constexpr char32_t SMALLEST_OF_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= SMALLEST_OF_LENGTH[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid ? Character{text.substr(0, length), code} : invalid;
}

void AppendEscape(std::string& text, std::string_view prefix, int digits, unsigned value) {
    char hex[sizeof "ffffffff"];
    std::snprintf(hex, sizeof hex, "%0*x", digits, value);
    text.append(prefix).append(hex);
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string escaped;
    while (!text.empty()) {
        const Character character = FirstCharacter(text);
        text.remove_prefix(character.bytes.size());
        if (character.IsPrintable()) {
            escaped += character.bytes;
            continue;
        }
        for (const char byte : character.bytes) {
            AppendEscape(escaped, "\\x", 2, static_cast<unsigned char>(byte));
        }
    }
    return escaped;
}

std::string QuoteForJson(std::string_view text) {
    std::string quoted = "\"";
    while (!text.empty()) {
        const Character character = FirstCharacter(text);
        text.remove_prefix(character.bytes.size());
        if (!character.IsPrintable()) {
            const auto byte = static_cast<unsigned char>(character.bytes.front());
            AppendEscape(quoted, "\\u", 4, character.code.value_or(ESCAPED_BYTE_BASE + byte));
            continue;
        }
        if (character.bytes == "\"" || character.bytes == "\\") {
            quoted += '\\';
        }
        quoted += character.bytes;
    }
    return quoted + '"';
}

std::string StatusText(Status status) {
    char text[sizeof "0xFFFFFFFF"];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

}  // namespace oxel::standin
