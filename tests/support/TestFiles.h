// Makes and reads files on the stand-in's drives, behind the back of the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/WString.h"

namespace oxel::test {

/// Throws when the path is on no drive.
std::filesystem::path HostPathOf(WStringView path);

/// Creates or replaces the file, and the folders above it. Returns `path`.
WString MakeFile(WStringView path, std::string_view content = {});

/// Throws when the file cannot be read.
std::string ContentOf(WStringView path);

}  // namespace oxel::test
