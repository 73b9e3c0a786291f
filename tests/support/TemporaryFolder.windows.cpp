#include "support/TemporaryFolder.h"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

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

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace oxel::test
