/*
 * Compares volume serial numbers, read through open handles, to find a fixed or RAM drive other
 * than the one that holds the given path. It then keeps a folder name of this process in that
 * drive's root, and removes the folder at destruction.
 */
#include "support/OtherVolume.h"

#include <windows.h>

#include <array>
#include <string>
#include <system_error>

namespace oxel::test {
namespace {

/// The serial number of the volume that holds the path, as the file's own handle tells it.
std::optional<DWORD> VolumeOf(const std::filesystem::path& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory, and a drive's root is
    // one.
    const HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION facts{};
    const bool known = GetFileInformationByHandle(handle, &facts) != FALSE;
    CloseHandle(handle);
    return known ? std::optional(facts.dwVolumeSerialNumber) : std::nullopt;
}

}  // namespace

FolderOnAnotherVolume::FolderOnAnotherVolume(const std::filesystem::path& than) {
    const std::optional<DWORD> here = VolumeOf(than);
    std::array<WCHAR, 128> roots{};
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
    for (const WCHAR* root = roots.data(); length <= roots.size() && *root != 0; root += wcslen(root) + 1) {
        const UINT type = GetDriveTypeW(root);
        const std::optional<DWORD> there = VolumeOf(root);
        if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK) && here && there && *here != *there) {
            m_path = std::filesystem::path(root) / (L"hub-quarantine-" + std::to_wstring(GetCurrentProcessId()));
            return;
        }
    }
}

FolderOnAnotherVolume::~FolderOnAnotherVolume() {
    if (m_path) {
        std::error_code ignored;
        std::filesystem::remove_all(*m_path, ignored);
    }
}

}  // namespace oxel::test
