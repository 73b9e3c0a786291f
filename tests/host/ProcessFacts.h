// What the system tells of other processes, without which the host does less to them.
#pragma once

namespace oxel::test {

/// Whether it says if a process is critical to it. The module ends no process that may be; Wine cannot say.
bool TellsCriticalProcesses();

/// Whether it gives another process's command line, whose files the host scans. Wine does not.
bool GivesCommandLines();

}  // namespace oxel::test
