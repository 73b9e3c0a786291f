#include "utility/kitCommon/volume/Volume.h"

#include "platform/FixedText.h"
#include "platform/WString.h"

namespace oxel {

VolumeHandle OpenVolumeHandle(WCHAR driveLetter, DWORD* error) {
    const WCHAR path[] = {'\\', '\\', '.', '\\', driveLetter, ':', 0};
    VolumeHandle volume(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume && error != nullptr) {
        *error = GetLastError();
    }
    return volume;
}

bool GetFileSystemKind(WCHAR driveLetter, FileSystemKind& kind) {
    const WCHAR root[] = {driveLetter, ':', '\\', 0};
    WCHAR field[MAX_PATH + 1]{};
    if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, field, MAX_PATH + 1)) {
        return false;
    }
    const WStringView name = FieldText(field);
    kind = name == TEXT("NTFS")            ? FileSystemKind::Ntfs
           : name.starts_with(TEXT("FAT")) ? FileSystemKind::Fat
                                           : FileSystemKind::Other;
    return true;
}

}  // namespace oxel
