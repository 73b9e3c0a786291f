#include "support/TemporaryFolder.h"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "platform/WString.h"

namespace oxel::test {

// A name that another process has taken is tried again with the next number; CreateDirectoryW makes it or fails.
TemporaryFolder::TemporaryFolder() {
    const std::filesystem::path parent = std::filesystem::canonical(std::filesystem::temp_directory_path());
    std::random_device seed;
    std::mt19937 numbers(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = parent / ("oxel-test-" + std::to_string(numbers() % 1000000000));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), parent.string());
}

namespace {

/// Removes a folder and all that is in it, as far as it can: a name longer than MAX_PATH goes by the long-path form
/// that `path` has, and a read-only file is made writable first, since Windows deletes none.
void RemoveTree(const WString& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((path + TEXT("\\*")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WString name = found.cFileName;
            if (name == TEXT(".") || name == TEXT("..")) {
                continue;
            }
            const WString child = path + TEXT('\\') + name;
            const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLink) {
                RemoveTree(child);
                continue;
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                SetFileAttributesW(child.c_str(), found.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveDirectoryW(child.c_str());  // A link to a folder goes without what it leads to.
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

TemporaryFolder::~TemporaryFolder() {
    RemoveTree(TEXT("\\\\?\\") + m_path.wstring());
}

}  // namespace oxel::test
