/*
 * Builds the identity from volume serial number and file index, the same pair that FileContent
 * takes while loading, so that the two compare equal for one file.
 */
#include "standin/siblings/engine/InfectedFiles.h"

#include <windows.h>

namespace oxel::standin {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    // Without backup semantics a directory could not be opened, and without the reparse flag a
    // link would be followed.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION facts{};
    const BOOL known = GetFileInformationByHandle(file, &facts);
    CloseHandle(file);
    return known ? std::optional<FileIdentity>(
                       {facts.dwVolumeSerialNumber, std::uint64_t{facts.nFileIndexHigh} << 32 | facts.nFileIndexLow})
                 : std::nullopt;
}

}  // namespace oxel::standin
