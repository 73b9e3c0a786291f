/*
 * Picks a folder name of this process under /dev/shm if stat finds another device there than at
 * the given path, and removes the folder at destruction; if either stat fails, no path is set.
 */
#include "support/OtherVolume.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace oxel::test {

FolderOnAnotherVolume::FolderOnAnotherVolume(const std::filesystem::path& than) {
    struct stat here {};
    struct stat there {};
    if (stat(than.c_str(), &here) == 0 && stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev) {
        m_path = "/dev/shm/hub-quarantine-" + std::to_string(getpid());
    }
}

FolderOnAnotherVolume::~FolderOnAnotherVolume() {
    if (m_path) {
        std::error_code ignored;
        std::filesystem::remove_all(*m_path, ignored);
    }
}

}  // namespace oxel::test
