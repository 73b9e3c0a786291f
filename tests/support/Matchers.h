// Matchers that behave alike on every system.
#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>

namespace oxel::test {

/// The whole text matches the ECMAScript regular expression. GoogleTest's own MatchesRegex takes the POSIX syntax on
/// Linux but only a simple one of its own on Windows, which has no classes or counts.
MATCHER_P(MatchesPattern, pattern, "matches /" + std::string(pattern) + "/") {
    return std::regex_match(std::string(arg), std::regex(pattern));
}

}  // namespace oxel::test
