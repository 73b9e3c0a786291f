/*
 * Tells files apart by device and inode number, a pair that renaming within a file system keeps.
 */
#include "standin/siblings/engine/InfectedFiles.h"

#include <sys/stat.h>

namespace oxel::standin {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat facts {};
    return lstat(path.c_str(), &facts) == 0 ? std::optional<FileIdentity>({facts.st_dev, facts.st_ino}) : std::nullopt;
}

}  // namespace oxel::standin
