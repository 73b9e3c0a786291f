// The folder in which the stand-in keeps all that outlives the process: drive C: and the registry.
#pragma once

#include <filesystem>

namespace oxel::standin {

/// Starts the machine in `folder`, which is created, open to its owner only, when it is missing. C: becomes the only
/// drive and gets the folders of an installed product; deletions that waited for a restart are carried out.
/// Throws `std::filesystem::filesystem_error`.
void SetStateFolder(const std::filesystem::path& folder);

/// Empty until it has been set.
std::filesystem::path StateFolder();

}  // namespace oxel::standin
