// Gives the C runtime's own local time, which mktime reads, a zone for this process alone.
#pragma once

namespace oxel::test {

/// Sets the zone, in the POSIX form "CET-1CEST,M3.5.0,M10.5.0/3", by the variable TZ that the runtime reads. Unlike
/// the zone of the Windows calls, which belongs to the whole machine, each system lets a process have this one.
void UseRuntimeTimeZone(const char* posixZone);

}  // namespace oxel::test
