#include "platform/enumeration/JsonRecord.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace oxel {
namespace {

using Kind = JsonRecord::Kind;

/// Records do not nest; this bounds the stack for a value that does.
constexpr unsigned MAX_NESTING = 64;
/// Room for a file's record without growing.
constexpr size_t USUAL_MEMBER_COUNT = 8;
constexpr size_t ESCAPE_DIGITS = 4;
constexpr int HEX_BASE = 16;
constexpr int DECIMAL_BASE = 10;
/// The letters that may follow a backslash, but for `u`, and what each stands for.
constexpr WStringView ESCAPE_LETTERS = TEXT("\"\\/bfnrt");
constexpr WStringView ESCAPED_UNITS = TEXT("\"\\/\b\f\n\r\t");

bool IsSpace(WCHAR unit) {
    return unit == TEXT(' ') || unit == TEXT('\t') || unit == TEXT('\n') || unit == TEXT('\r');
}

bool IsDigit(WCHAR unit) {
    return unit >= TEXT('0') && unit <= TEXT('9');
}

int HexValue(WCHAR unit) {
    if (IsDigit(unit)) {
        return unit - TEXT('0');
    }
    if (unit >= TEXT('a') && unit <= TEXT('f')) {
        return unit - TEXT('a') + DECIMAL_BASE;
    }
    if (unit >= TEXT('A') && unit <= TEXT('F')) {
        return unit - TEXT('A') + DECIMAL_BASE;
    }
    return -1;
}

/// What is inside the outermost object is only checked.
struct IgnoreMembers {
    void operator()(WStringView /*name*/, Kind /*kind*/, WStringView /*value*/) const {}
};

/// Checks the grammar of one JSON value at a time, and lists the members of the outermost object.
class Reader {
public:
    explicit Reader(WStringView text) : m_text(text) {}

    /// The kind of the one value that the whole text holds, if it does.
    template <class Member>
    std::optional<Kind> Document(std::vector<Member>& members) {
        members.reserve(USUAL_MEMBER_COUNT);
        const std::optional<Kind> kind = Value(0, [&](WStringView name, Kind memberKind, WStringView value) {
            members.push_back({.name = name, .value = value, .kind = memberKind});
        });
        SkipSpace();
        if (!kind || m_at != m_text.size()) {
            members.clear();
            return std::nullopt;
        }
        return kind;
    }

private:
    /// Hands each member of an object to `onMember`; values inside it are only checked.
    template <class OnMember>
    std::optional<Kind> Value(unsigned depth, const OnMember& onMember) {
        SkipSpace();
        switch (Peek()) {
            case TEXT('{'):
                return depth < MAX_NESTING && Object(depth, onMember) ? std::optional(Kind::Object) : std::nullopt;
            case TEXT('['):
                return depth < MAX_NESTING && Array(depth) ? std::optional(Kind::Array) : std::nullopt;
            case TEXT('"'):
                return String() ? std::optional(Kind::String) : std::nullopt;
            case TEXT('t'):
                return Word(TEXT("true"), Kind::True);
            case TEXT('f'):
                return Word(TEXT("false"), Kind::False);
            case TEXT('n'):
                return Word(TEXT("null"), Kind::Null);
            default:
                return Number() ? std::optional(Kind::Number) : std::nullopt;
        }
    }

    template <class OnMember>
    bool Object(unsigned depth, const OnMember& onMember) {
        ++m_at;
        SkipSpace();
        if (Take(TEXT('}'))) {
            return true;
        }
        do {
            SkipSpace();
            const std::optional<WStringView> name = String();
            SkipSpace();
            if (!name || !Take(TEXT(':'))) {
                return false;
            }
            SkipSpace();
            const size_t start = m_at;
            const std::optional<Kind> kind = Value(depth + 1, IgnoreMembers{});
            if (!kind) {
                return false;
            }
            WStringView value = m_text.substr(start, m_at - start);
            if (*kind == Kind::String) {
                value = value.substr(1, value.size() - 2);
            }
            onMember(*name, *kind, value);
            SkipSpace();
        } while (Take(TEXT(',')));
        return Take(TEXT('}'));
    }

    bool Array(unsigned depth) {
        ++m_at;
        SkipSpace();
        if (Take(TEXT(']'))) {
            return true;
        }
        do {
            if (!Value(depth + 1, IgnoreMembers{})) {
                return false;
            }
            SkipSpace();
        } while (Take(TEXT(',')));
        return Take(TEXT(']'));
    }

    /// What lies between the quotes, as written. Any unit but a quote or a backslash stands for itself.
    std::optional<WStringView> String() {
        if (!Take(TEXT('"'))) {
            return std::nullopt;
        }
        const size_t start = m_at;
        while (m_at < m_text.size()) {
            const WCHAR unit = m_text[m_at++];
            if (unit == TEXT('"')) {
                return m_text.substr(start, m_at - 1 - start);
            }
            if (unit == TEXT('\\') && !Escape()) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    bool Escape() {
        if (m_at == m_text.size()) {
            return false;
        }
        if (m_text[m_at++] != TEXT('u')) {
            return ESCAPE_LETTERS.find(m_text[m_at - 1]) != WStringView::npos;
        }
        for (size_t digit = 0; digit < ESCAPE_DIGITS; ++digit, ++m_at) {
            if (m_at == m_text.size() || HexValue(m_text[m_at]) < 0) {
                return false;
            }
        }
        return true;
    }

    bool Number() {
        Take(TEXT('-'));
        if (!Take(TEXT('0')) && !Digits()) {
            return false;
        }
        if (Take(TEXT('.')) && !Digits()) {
            return false;
        }
        if (Take(TEXT('e')) || Take(TEXT('E'))) {
            if (!Take(TEXT('+'))) {
                Take(TEXT('-'));
            }
            return Digits();
        }
        return true;
    }

    bool Digits() {
        const size_t start = m_at;
        while (IsDigit(Peek())) {
            ++m_at;
        }
        return m_at > start;
    }

    std::optional<Kind> Word(WStringView word, Kind kind) {
        if (!m_text.substr(m_at).starts_with(word)) {
            return std::nullopt;
        }
        m_at += word.size();
        return kind;
    }

    void SkipSpace() {
        while (m_at < m_text.size() && IsSpace(m_text[m_at])) {
            ++m_at;
        }
    }

    /// A zero past the end, which nothing that is looked for matches.
    WCHAR Peek() const { return m_at < m_text.size() ? m_text[m_at] : WCHAR{}; }

    bool Take(WCHAR unit) {
        if (m_at == m_text.size() || m_text[m_at] != unit) {
            return false;
        }
        ++m_at;
        return true;
    }

    WStringView m_text;
    size_t m_at = 0;
};

/// Writes what a string that Reader checked stands for, and returns the end of what it wrote.
WCHAR* Decode(WStringView written, WCHAR* out) {
    for (size_t escape = 0; (escape = written.find(TEXT('\\'))) != WStringView::npos;) {
        out = std::copy(written.begin(), written.begin() + static_cast<ptrdiff_t>(escape), out);
        const WCHAR letter = written[escape + 1];
        written.remove_prefix(escape + 2);
        if (letter != TEXT('u')) {
            *out++ = ESCAPED_UNITS[ESCAPE_LETTERS.find(letter)];
            continue;
        }
        uint32_t unit = 0;
        for (const WCHAR digit : written.substr(0, ESCAPE_DIGITS)) {
            unit = unit * HEX_BASE + static_cast<uint32_t>(HexValue(digit));
        }
        *out++ = static_cast<WCHAR>(unit);
        written.remove_prefix(ESCAPE_DIGITS);
    }
    return std::copy(written.begin(), written.end(), out);
}

/// The names asked for are plain ASCII. An escape only makes a name longer than what it spells, so a name of the
/// same length is compared as written.
bool Spells(WStringView written, std::string_view name) {
    const auto same = [](WCHAR unit, char letter) { return unit == static_cast<unsigned char>(letter); };
    if (written.size() <= name.size()) {
        return written.size() == name.size() && std::ranges::equal(written, name, same);
    }
    if (written.find(TEXT('\\')) == WStringView::npos) {
        return false;
    }
    WString decoded(written.size(), WCHAR{});
    decoded.resize(static_cast<size_t>(Decode(written, decoded.data()) - decoded.data()));
    return std::ranges::equal(decoded, name, same);
}

[[noreturn]] void Throw(std::string_view name, const char* problem) {
    throw JsonRecordError("member " + std::string(name) + " " + problem);
}

/// A number that Reader checked, as JSON's conversion to a 32-bit unsigned whole number would have it.
uint32_t WholeNumber(WStringView written, std::string_view name) {
    constexpr uint64_t LARGEST = std::numeric_limits<uint32_t>::max();
    if (written.find_first_of(TEXT(".eE")) == WStringView::npos) {
        const bool negative = written.front() == TEXT('-');
        uint64_t value = 0;
        for (const WCHAR digit : written.substr(negative ? 1 : 0)) {
            value = value * DECIMAL_BASE + static_cast<uint64_t>(digit - TEXT('0'));
            if (value > LARGEST) {
                Throw(name, "is out of range");
            }
        }
        if (negative && value != 0) {
            Throw(name, "is out of range");
        }
        return static_cast<uint32_t>(value);
    }
    const std::string narrow(written.begin(), written.end());  // Only digits, signs, a point and an exponent.
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error != std::errc{} || !(value >= 0 && value <= static_cast<double>(LARGEST))) {
        Throw(name, "is out of range");
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

JsonRecord::JsonRecord(WStringView text) : m_length(text.size()) {
    const Kind kind = Reader(text).Document(m_members).value_or(Kind::Null);
    m_isOtherValue = kind != Kind::Object && kind != Kind::Null;
}

uint32_t JsonRecord::Number(std::string_view name) const {
    const Member* member = Find(name);
    switch (member != nullptr ? member->kind : Kind::Null) {
        case Kind::Null:
        case Kind::False:
            return 0;
        case Kind::True:
            return 1;
        case Kind::Number:
            return WholeNumber(member->value, name);
        default:
            Throw(name, "is not a number");
    }
}

const WCHAR* JsonRecord::Text(std::string_view name) {
    Member* member = Find(name);
    if (member == nullptr || member->kind == Kind::Null) {
        return nullptr;
    }
    if (member->kind != Kind::String) {
        Throw(name, "is not a text");
    }
    if (member->text == nullptr) {
        if (m_texts == nullptr) {
            m_texts = std::make_unique_for_overwrite<WCHAR[]>(m_length);
        }
        WCHAR* begin = m_texts.get() + m_textsUsed;
        WCHAR* end = Decode(member->value, begin);
        *end = WCHAR{};
        m_textsUsed = static_cast<size_t>(end + 1 - m_texts.get());
        member->text = begin;
    }
    return member->text;
}

JsonRecord::Member* JsonRecord::Find(std::string_view name) {
    return const_cast<Member*>(std::as_const(*this).Find(name));
}

const JsonRecord::Member* JsonRecord::Find(std::string_view name) const {
    if (m_isOtherValue) {
        throw JsonRecordError("the record is not an object");
    }
    // Of members of the same name, the last counts.
    const auto found = std::find_if(m_members.rbegin(), m_members.rend(),
                                    [&](const Member& member) { return Spells(member.name, name); });
    return found != m_members.rend() ? &*found : nullptr;
}

}  // namespace oxel
