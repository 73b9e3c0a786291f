// Privileges of a process or token, and the mark that makes a process critical to the system.
#pragma once

#include <windows.h>

namespace oxel {

/// On the token of the process, or of this one for null. True even when the token does not hold the privilege.
bool SetPrivilege(HANDLE process, const WCHAR* privilege, bool enable);

/// False when the token does not hold the privilege.
bool EnablePrivilege(HANDLE token, const WCHAR* privilege, bool enable);

/// Clears the critical mark, so that ending the process does not stop the system. True when the mark is now clear.
bool DisableProtection(HANDLE process);

}  // namespace oxel
