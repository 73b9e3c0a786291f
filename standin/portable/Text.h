// Converts between UTF-8 and wide text, on either system. For the stand-ins and the host.
#pragma once

#include <string>
#include <string_view>

#include "platform/WString.h"

namespace oxel::portable {

// What is not valid becomes U+FFFD, so these two are not for file names.
WString ToUtf16(std::string_view text);
std::string ToUtf8(WStringView text);

}  // namespace oxel::portable
