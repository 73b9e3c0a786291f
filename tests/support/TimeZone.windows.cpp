#include "support/TimeZone.h"

// The Windows calls read the machine's zone, which a test must not change for every other program.
bool oxel::test::UseTimeZone(const char* /*posixZone*/) {
    return false;
}
