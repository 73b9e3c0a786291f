// Sets a file's times behind the back of the code under test.
#pragma once

#include <chrono>

#include "platform/WString.h"

namespace oxel::test {

/// Sets when the file was last written, to the millisecond, which the system's own call keeps; the standard library
/// on Windows keeps whole seconds only. Throws when the file cannot be changed.
void SetLastWriteTime(WStringView path, std::chrono::sys_time<std::chrono::milliseconds> time);

}  // namespace oxel::test
