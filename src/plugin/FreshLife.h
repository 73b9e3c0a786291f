// What a module initialised again in the same process starts with. On Windows the library stays loaded once loaded,
// so a host that frees and loads it again meets the process-wide state of the module's last life.
#pragma once

namespace oxel {

/// Puts the process-wide state that belongs to one life of the module back as a freshly loaded module has it: the
/// settings store, the scan options and their cache, the metrics rows, the journal scan's infected files, the
/// rescue-disk import and the oplock-retry registry value. What the module keeps for the whole process (the path
/// variables, the resolved system entry points, the feedback callback's internal settings and the PeDif throttle)
/// stays. Call it only while no thread of the module runs.
void StartFreshLife();

}  // namespace oxel
