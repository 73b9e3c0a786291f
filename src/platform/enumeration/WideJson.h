// JSON as 16-bit text, over JsonCpp, which works in bytes.
//
// A file name need not be valid UTF-16, and one that changed on the way would never be scanned. So every code unit
// survives here, unpaired surrogates included.
#pragma once

#include <json/forwards.h>

#include <memory>
#include <string>

#include "platform/WString.h"

namespace oxel {

Json::Value ToJsonText(WStringView text);
/// Throws a Json::Exception unless the value is a string.
WString FromJsonText(const Json::Value& value);
/// The same into a string that keeps its buffer from one text to the next.
void AssignFromJsonText(const Json::Value& value, WString& text);

/// One line, with the members sorted by name.
WString WriteWideJson(const Json::Value& value);
/// A null value when the text does not parse.
Json::Value ParseWideJson(WStringView text);

/// ParseWideJson for one text after another, in buffers that it keeps. One thread at a time.
class WideJsonReader {
public:
    WideJsonReader();
    ~WideJsonReader();
    WideJsonReader(const WideJsonReader&) = delete;
    WideJsonReader& operator=(const WideJsonReader&) = delete;

    Json::Value Parse(WStringView text);

private:
    std::string m_bytes;
    std::unique_ptr<Json::Reader> m_reader;
};

}  // namespace oxel
