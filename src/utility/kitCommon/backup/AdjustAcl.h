// Sets who may use a backup file.
#pragma once

#include "platform/WString.h"

namespace oxel {

/// Replaces the access-control list of a file or folder. Open: Everyone may do anything. Restricted: Everyone may
/// read, Administrators anything. Failures are logged.
bool AdjustDirectoryAcl(WString path, bool restricted);

}  // namespace oxel
