/*
 * Opens files and changes their attributes through plain Win32 calls, whose last error tells the
 * caller why one failed.
 */
#include "standin/siblings/FileDriver.h"

namespace oxel::standin {

HANDLE OpenDespiteSharing(const WCHAR* path, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       flags, nullptr);
}

BOOL SetAttributesByHandle(HANDLE file, DWORD attributes) {
    // The set call takes the whole record, times included, so the present one is read first and
    // only the attributes are replaced.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return FALSE;
    }
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace oxel::standin
