// Where Windows finds the program that a ChildProcess runs.
#pragma once

#include "platform/WString.h"

namespace oxel::test {

/// The path by which Windows names the image of the echoing program. On Linux that program lies outside the test's
/// drives, so the stand-in's drive Z is first made the root of the host for it.
WString EchoImageAsWindowsNamesIt();

}  // namespace oxel::test
