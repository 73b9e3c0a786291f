#include "platform/enumeration/WideJson.h"

#include <json/json.h>

#include <bit>
#include <charconv>
#include <optional>

namespace oxel {
namespace {

constexpr uint32_t FIRST_HIGH_SURROGATE = 0xD800;
constexpr uint32_t FIRST_LOW_SURROGATE = 0xDC00;
constexpr uint32_t LAST_SURROGATE = 0xDFFF;
constexpr WStringView ESCAPE_PREFIX = TEXT("\\u");
constexpr size_t ESCAPE_DIGITS = 4;
constexpr size_t ESCAPE_LENGTH = ESCAPE_PREFIX.size() + ESCAPE_DIGITS;

/// Encodes one code unit as UTF-8 would a character of that number.
void AppendUnit(std::string& bytes, uint32_t unit) {
    if (unit < 0x80) {
        bytes += static_cast<char>(unit);
        return;
    }
    if (unit < 0x800) {
        bytes += static_cast<char>(0xC0 | unit >> 6);
    } else {
        bytes += static_cast<char>(0xE0 | unit >> 12);
        bytes += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    }
    bytes += static_cast<char>(0x80 | (unit & 0x3F));
}

/// The reverse of AppendUnit, which also takes the four-byte characters of plain UTF-8.
WString DecodeUnits(std::string_view bytes) {
    WString text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto lead = static_cast<uint8_t>(bytes.front());
        const int leadingOnes = std::countl_one(lead);
        const std::string_view sequence = bytes.substr(0, static_cast<size_t>(std::max(leadingOnes, 1)));
        uint32_t code = lead & (0x7Fu >> leadingOnes);
        for (const char byte : sequence.substr(1)) {
            code = code << 6 | (static_cast<uint8_t>(byte) & 0x3Fu);
        }
        if (code > 0xFFFF) {
            text += static_cast<WCHAR>(FIRST_HIGH_SURROGATE + ((code - 0x10000) >> 10));
            code = FIRST_LOW_SURROGATE + (code & 0x3FF);
        }
        text += static_cast<WCHAR>(code);
        bytes.remove_prefix(sequence.size());
    }
    return text;
}

/// The surrogate whose escape the text starts with, if it does.
std::optional<uint32_t> EscapedSurrogate(WStringView text) {
    if (text.size() < ESCAPE_LENGTH || !text.starts_with(ESCAPE_PREFIX)) {
        return std::nullopt;
    }
    std::string digits;
    for (const WCHAR unit : text.substr(ESCAPE_PREFIX.size(), ESCAPE_DIGITS)) {
        AppendUnit(digits, unit);
    }
    uint32_t unit = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), unit, 16);
    return unit >= FIRST_HIGH_SURROGATE && unit <= LAST_SURROGATE ? std::optional(unit) : std::nullopt;
}

/// JsonCpp refuses an escaped surrogate without its partner, so those escapes are resolved before it sees them.
std::string EncodeDocument(WStringView text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        size_t taken = 1;
        if (text.front() != TEXT('\\')) {
            AppendUnit(bytes, text.front());
        } else if (const std::optional<uint32_t> surrogate = EscapedSurrogate(text)) {
            AppendUnit(bytes, *surrogate);
            taken = ESCAPE_LENGTH;
        } else {
            taken = text.starts_with(TEXT("\\\\")) ? 2 : 1;  // An escaped backslash starts no escape.
            bytes.append(taken, '\\');
        }
        text.remove_prefix(taken);
    }
    return bytes;
}

/// JsonCpp's compact form. Its FastWriter would replace every surrogate.
std::unique_ptr<Json::StreamWriter> MakeWriter() {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder compact;
        compact["indentation"] = "";
        compact["emitUTF8"] = true;
        return compact;
    }();
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

}  // namespace

Json::Value ToJsonText(WStringView text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const WCHAR unit : text) {
        AppendUnit(bytes, unit);
    }
    return bytes;
}

WString FromJsonText(const Json::Value& value) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end)) {
        throw Json::LogicError("Value is not a string.");
    }
    return DecodeUnits({begin, end});
}

WString WriteWideJson(const Json::Value& value) {
    std::ostringstream stream;
    stream.exceptions(std::ios::badbit);
    MakeWriter()->write(value, &stream);
    stream << '\n';
    return DecodeUnits(stream.view());
}

Json::Value ParseWideJson(WStringView text) try {
    const std::string bytes = EncodeDocument(text);
    Json::Value value;
    if (!Json::Reader().parse(bytes.data(), bytes.data() + bytes.size(), value, /*collectComments=*/false)) {
        return {};
    }
    return value;
} catch (const Json::Exception&) {
    return {};  // Nested too deeply.
}

}  // namespace oxel
