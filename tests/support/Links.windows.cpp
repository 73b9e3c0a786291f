#include "support/Links.h"

#include <windows.h>

#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

/// What FSCTL_SET_REPARSE_POINT takes for a junction: the header, then the substitute name and the print name, each
/// with its terminator. The layout is the system's own; mingw-w64 does not declare it.
std::vector<std::byte> JunctionData(const std::wstring& target) {
    const std::wstring substitute = L"\\??\\" + target;
    const auto bytes = [](const std::wstring& name) { return static_cast<WORD>(name.size() * sizeof(wchar_t)); };
    struct Header {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
    };
    constexpr std::size_t NAMES_START = sizeof(Header);
    const std::size_t size = NAMES_START + bytes(substitute) + bytes(target) + 2 * sizeof(wchar_t);
    const Header header{.tag = IO_REPARSE_TAG_MOUNT_POINT,
                        .dataLength = static_cast<WORD>(size - offsetof(Header, substituteOffset)),
                        .reserved = 0,
                        .substituteOffset = 0,
                        .substituteLength = bytes(substitute),
                        .printOffset = static_cast<WORD>(bytes(substitute) + sizeof(wchar_t)),
                        .printLength = bytes(target)};
    std::vector<std::byte> data(size);
    std::memcpy(data.data(), &header, sizeof header);
    std::memcpy(data.data() + NAMES_START, substitute.c_str(), bytes(substitute));
    std::memcpy(data.data() + NAMES_START + header.printOffset, target.c_str(), bytes(target));
    return data;
}

bool MakeJunction(const fs::path& link, const fs::path& target) {
    fs::create_directory(link);
    const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateFileW");
    }
    std::vector<std::byte> data = JunctionData(fs::absolute(target).native());
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                      nullptr, 0, &returned, nullptr) != FALSE;
    const DWORD error = GetLastError();
    CloseHandle(folder);
    if (!made) {
        fs::remove(link);
        if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
            throw std::system_error(static_cast<int>(error), std::system_category(), "FSCTL_SET_REPARSE_POINT");
        }
    }
    return made;
}

bool MakeSymbolicLink(const fs::path& link, const fs::path& target) {
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_NOT_SUPPORTED) {
            return false;
        }
        throw std::system_error(static_cast<int>(error), std::system_category(), "CreateSymbolicLinkW");
    }
    return true;
}

}  // namespace

// Only a reparse point counts: Wine answers success to CreateSymbolicLinkW and makes nothing.
bool MakeLink(const fs::path& link, const fs::path& target) {
    const bool made = fs::is_directory(target) ? MakeJunction(link, target) : MakeSymbolicLink(link, target);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

const char* WhatMakeLinkNeeds() {
    return "a symbolic link to a file and a junction to a folder, which Wine does not make (CreateSymbolicLinkW "
           "answers success and makes nothing, FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED)";
}

}  // namespace oxel::test
