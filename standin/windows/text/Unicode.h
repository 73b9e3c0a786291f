// Small text helpers. For the stand-ins and the tests.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace oxel::standin {

// What is not valid becomes U+FFFD, so these two are not for file names.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);

/// Below, at or above zero, as `_wcsicmp`.
int CompareNoCase(std::u16string_view left, std::u16string_view right);

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::u16string_view left, std::u16string_view right) const {
        return CompareNoCase(left, right) < 0;
    }
};

}  // namespace oxel::standin
