// The command line of a Windows program, which gets it as one text and parses its words out itself.
#pragma once

#include <string>
#include <vector>

#include "platform/WString.h"

namespace oxel::test {

/// Each word quoted, so that the program gets it as it is by the rules by which the C runtime parses its command line.
WString CommandLine(const std::vector<std::string>& command);

}  // namespace oxel::test
