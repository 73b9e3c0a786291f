// A named pipe among the files of a folder: a file that is no regular file.
#pragma once

#include <filesystem>

namespace oxel::test {

/// Makes one at this path, and says so. False where the system keeps no such pipe in a folder, as Windows does.
bool MakeFifo(const std::filesystem::path& path);

}  // namespace oxel::test
