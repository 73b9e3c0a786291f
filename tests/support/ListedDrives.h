// The drives that the module finds when it lists them, so that a test decides which drives a whole-system walk reads.
#pragma once

#include <memory>

#include "platform/WString.h"

namespace oxel::test {

/// While it lives, the module's GetLogicalDriveStringsW names these drives alone, in this order; each keeps the type
/// and volume that the system gives it. Over the Linux stand-in the list already holds only the drives that the test
/// mapped, so there it checks that these are those; on Windows the module's import of the call is redirected, and the
/// machine's other drives (Wine's Z:, the whole host file system) are left out. One at a time.
class ListedDrives {
public:
    /// The letters, such as `TEXT("C")`.
    explicit ListedDrives(WStringView letters);
    ListedDrives(const ListedDrives&) = delete;
    ListedDrives& operator=(const ListedDrives&) = delete;
    ~ListedDrives();

private:
    struct Patch;  ///< What each system changes while the list is set.
    std::unique_ptr<Patch> m_patch;
};

}  // namespace oxel::test
