/*
 * Opens, reads and closes the file through Win32, and reports a failure only once the handle is
 * closed.
 */
#include "OpenReadClose.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace oxel::standin {

void OpenReadClose(const std::filesystem::path& path, std::size_t size) {
    thread_local std::vector<char> bytes;
    bytes.resize(size);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD count = 0;
    // ReadFile also succeeds on a file shorter than `size`, so the count is compared too; a failed
    // open skips the read.
    const BOOL read = file != INVALID_HANDLE_VALUE &&
                      ReadFile(file, bytes.data(), static_cast<DWORD>(size), &count, nullptr) && count == size;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!read) {
        throw std::runtime_error("the sample file cannot be read");
    }
}

}  // namespace oxel::standin
