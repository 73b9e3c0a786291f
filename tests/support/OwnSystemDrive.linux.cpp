#include "support/OwnSystemDrive.h"

namespace oxel::test {

// The stand-in puts the system drive in each test's own folder.
const WString& OwnSystemDrive() {
    static const WString machines;
    return machines;
}

}  // namespace oxel::test
