// JSON as 16-bit text, over JsonCpp, which works in bytes.
//
// A file name need not be valid UTF-16, and one that changed on the way would never be scanned. So every code unit
// survives here, unpaired surrogates included.
#pragma once

#include <json/forwards.h>

#include "platform/WString.h"

namespace oxel {

Json::Value ToJsonText(WStringView text);
/// Throws a Json::Exception unless the value is a string.
WString FromJsonText(const Json::Value& value);

/// One line, with the members sorted by name.
WString WriteWideJson(const Json::Value& value);
/// A null value when the text does not parse.
Json::Value ParseWideJson(WStringView text);

}  // namespace oxel
