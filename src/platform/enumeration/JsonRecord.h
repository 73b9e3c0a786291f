// One record of an enumeration: a JSON object of 16-bit text, read where it lies.
//
// The sibling sends a record for every file of a scan, so no tree is built: the object is checked and its members
// are marked once, and a member is decoded only when it is asked for. Every code unit of a text survives, unpaired
// surrogates and control characters included, because a name that changed on the way is a file never scanned.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/WString.h"

namespace oxel {

/// A member of a record that is not of the type its reader asked for.
class JsonRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonRecord {
public:
    enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object };

    /// A text that is not JSON, or is null, has no members; other JSON that is not an object throws on every read.
    /// The record keeps views of the text, which must outlive it.
    explicit JsonRecord(WStringView text);

    /// Zero when absent or null, 0 or 1 for a boolean, and a number's whole part. Throws a JsonRecordError for a
    /// number out of range or a member of another type.
    uint32_t Number(std::string_view name) const;

    /// Null when absent or null. Throws a JsonRecordError for a member of another type. The text lives as long as
    /// the record.
    const WCHAR* Text(std::string_view name);

private:
    struct Member {
        WStringView name;   ///< As written, between its quotes.
        WStringView value;  ///< As written; a string's without its quotes.
        Kind kind = Kind::Null;
        const WCHAR* text = nullptr;  ///< A string once decoded, so that none is decoded twice.
    };

    Member* Find(std::string_view name);
    const Member* Find(std::string_view name) const;

    std::vector<Member> m_members;
    bool m_isOtherValue = false;  ///< JSON, but not an object.
    size_t m_length;
    /// The decoded strings, each terminated. Each is shorter than its member, so all fit in the record's length.
    std::unique_ptr<WCHAR[]> m_texts;
    size_t m_textsUsed = 0;
};

}  // namespace oxel
