// The machine that the module runs on: the stand-in's on Linux, the system itself on Windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace oxel::standin {

/// Names, in the environment, the key below HKEY_CURRENT_USER that the Windows host keeps its registry in, in place of
/// the system's.
inline constexpr WCHAR REGISTRY_VARIABLE[] = TEXT("OXEL_HOST_REGISTRY");

/// Where the state is kept when the user names no folder; empty when the environment names no home.
[[nodiscard]] std::filesystem::path DefaultStateFolder();

/// How the help names that folder.
extern const char* const DEFAULT_STATE_FOLDER_TEXT;

/// Starts the machine whose state lives in `stateFolder`, and gives that folder without links in its path. Throws
/// std::runtime_error with the reason.
std::filesystem::path StartMachine(const std::filesystem::path& stateFolder);

/// Leaves in the registry what the product's installer would.
void RecordInstallation();

/// Makes a regular file the sectors of the first physical drive. Throws std::runtime_error where the system cannot.
void AttachDiskImage(const std::filesystem::path& image);

/// Makes a regular file the sectors of the drive with this letter, whose root is the image's folder. Throws
/// std::runtime_error where the system cannot.
void AttachVolumeImage(WCHAR letter, const std::filesystem::path& image);

/// While what it gives is held, the module may end the process that has this id now. The Linux stand-in refuses to end
/// any other; on Windows the system decides, as it does for the product.
[[nodiscard]] std::shared_ptr<const void> PermitTermination(std::uint32_t processId);

}  // namespace oxel::standin
