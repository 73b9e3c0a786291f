// Takes an infected file away: into the quarantine folder, or for good.
//
// Paths are absolute and were free of links when the file was scanned. A link met on the way was therefore put there
// afterwards; it is never followed, and the action fails.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace oxel::standin {

[[nodiscard]] std::error_code DeleteInfectedFile(const std::filesystem::path& file);

/// Moves the file into the folder under a new name, beside a note (that name with ".note") of where it came from.
/// It overwrites nothing, and across file systems removes the original only once the copy is on disk.
[[nodiscard]] std::error_code QuarantineFile(const std::filesystem::path& file, std::string_view detection,
                                             const std::filesystem::path& folder);

}  // namespace oxel::standin
