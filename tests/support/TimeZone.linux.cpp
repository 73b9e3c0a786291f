#include "support/TimeZone.h"

#include <cstdlib>
#include <ctime>

bool oxel::test::UseTimeZone(const char* posixZone) {
    setenv("TZ", posixZone, 1);  // NOLINT(concurrency-mt-unsafe): set before the module's threads start
    tzset();
    return true;
}
