#include "platform/enumeration/WideJson.h"

#include <json/json.h>

#include <algorithm>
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

/// The most bytes that PutUnit writes.
constexpr size_t MAX_UNIT_BYTES = 3;

/// Encodes one code unit as UTF-8 would a character of that number, and returns the end of what it wrote.
char* PutUnit(char* out, uint32_t unit) {
    if (unit < 0x80) [[likely]] {
        *out++ = static_cast<char>(unit);
        return out;
    }
    if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | unit >> 6);
    } else {
        *out++ = static_cast<char>(0xE0 | unit >> 12);
        *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    return out;
}

void AppendUnit(std::string& bytes, uint32_t unit) {
    char encoded[MAX_UNIT_BYTES];
    bytes.append(encoded, PutUnit(encoded, unit));
}

/// The reverse of PutUnit, which also takes the four-byte characters of plain UTF-8.
void DecodeUnits(std::string_view bytes, WString& text) {
    text.clear();
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto lead = static_cast<uint8_t>(bytes.front());
        if (lead < 0x80) [[likely]] {
            text += static_cast<WCHAR>(lead);
            bytes.remove_prefix(1);
            continue;
        }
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
}

WString DecodeUnits(std::string_view bytes) {
    WString text;
    DecodeUnits(bytes, text);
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
/// The bytes are written into the buffer, which grows to the longest encoding that the text could have.
std::string_view EncodeDocument(WStringView text, std::string& buffer) {
    buffer.resize(std::max(buffer.size(), text.size() * MAX_UNIT_BYTES));
    char* const begin = buffer.data();
    char* out = begin;
    while (!text.empty()) {
        size_t taken = 1;
        if (text.front() != TEXT('\\')) {
            out = PutUnit(out, text.front());
        } else if (const std::optional<uint32_t> surrogate = EscapedSurrogate(text)) {
            out = PutUnit(out, *surrogate);
            taken = ESCAPE_LENGTH;
        } else {
            taken = text.starts_with(TEXT("\\\\")) ? 2 : 1;  // An escaped backslash starts no escape.
            out = std::fill_n(out, taken, '\\');
        }
        text.remove_prefix(taken);
    }
    return {begin, out};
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
    WString text;
    AssignFromJsonText(value, text);
    return text;
}

void AssignFromJsonText(const Json::Value& value, WString& text) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end)) {
        throw Json::LogicError("Value is not a string.");
    }
    DecodeUnits({begin, end}, text);
}

WString WriteWideJson(const Json::Value& value) {
    std::ostringstream stream;
    stream.exceptions(std::ios::badbit);
    MakeWriter()->write(value, &stream);
    stream << '\n';
    return DecodeUnits(stream.view());
}

Json::Value ParseWideJson(WStringView text) {
    return WideJsonReader().Parse(text);
}

WideJsonReader::WideJsonReader() : m_reader(std::make_unique<Json::Reader>()) {}

WideJsonReader::~WideJsonReader() = default;

// Json::Reader starts each parse afresh.
Json::Value WideJsonReader::Parse(WStringView text) try {
    const std::string_view bytes = EncodeDocument(text, m_bytes);
    Json::Value value;
    if (!m_reader->parse(bytes.data(), bytes.data() + bytes.size(), value, /*collectComments=*/false)) {
        return {};
    }
    return value;
} catch (const Json::Exception&) {
    return {};  // Nested too deeply.
}

}  // namespace oxel
