#include "support/RuntimeTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

// The runtime keeps its own copy of the environment, which SetEnvironmentVariableW does not change.
void oxel::test::UseRuntimeTimeZone(const char* posixZone) {
    if (_putenv_s("TZ", posixZone) != 0) {
        throw std::runtime_error(std::string("_putenv_s TZ=") + posixZone);
    }
    _tzset();
}
