#include "support/RuntimeTimeZone.h"

#include "support/TimeZone.h"

// On Linux the Windows calls of the stand-in read the runtime's zone too.
void oxel::test::UseRuntimeTimeZone(const char* posixZone) {
    UseTimeZone(posixZone);
}
