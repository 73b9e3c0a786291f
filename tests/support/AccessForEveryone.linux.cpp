/*
 * Turns the mode bits for others into one of the three levels; write without read counts as None,
 * since read is tested first.
 */
#include "support/AccessForEveryone.h"

#include <filesystem>

#include "support/TestFiles.h"

namespace oxel::test {

EveryonesAccess AccessForEveryone(WStringView path) {
    using std::filesystem::perms;
    const perms mode = std::filesystem::status(HostPathOf(path)).permissions();
    if ((mode & perms::others_read) == perms::none) {
        return EveryonesAccess::None;
    }
    return (mode & perms::others_write) == perms::none ? EveryonesAccess::Read : EveryonesAccess::Change;
}

}  // namespace oxel::test
