// Gives the process a time zone of its own, where the system allows one.
#pragma once

namespace oxel::test {

/// Sets the local time zone of this process, in the POSIX form "EAST-5". False where the zone belongs to the whole
/// machine, as on Windows; then nothing was changed.
bool UseTimeZone(const char* posixZone);

}  // namespace oxel::test
