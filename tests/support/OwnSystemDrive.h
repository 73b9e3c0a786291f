// A system drive of the test's own, for the code that looks for files at the root of the system drive.
#pragma once

#include "platform/WString.h"

namespace oxel::test {

/// The folder that %SYSTEMDRIVE% names in this process where it is the test's own, with no last backslash; empty
/// where it is the machine's. Over the Linux stand-in it is the test's own folder, and this is empty. On Windows the
/// module reads %SYSTEMDRIVE% once, as it loads, so a program started for the rescue disk's tests alone (as ctest
/// starts one for each test) is given a fresh folder before the module loads, which goes when the program ends.
const WString& OwnSystemDrive();

}  // namespace oxel::test
