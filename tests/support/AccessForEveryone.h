// What everybody may do with a file, read from the file itself behind the back of the code under test.
#pragma once

#include "platform/WString.h"

namespace oxel::test {

/// From least to most; to change a file is also to read it. Only what each system keeps of an access list is told
/// apart: Linux, and Wine too, keep for everybody no more than the right to read and to write.
enum class EveryonesAccess { None, Read, Change };

/// On Linux the mode bits that the stand-in gives a file for its access list; on Windows the entries of the access list
/// itself that name Everyone. Throws when the file cannot be asked.
EveryonesAccess AccessForEveryone(WStringView path);

}  // namespace oxel::test
