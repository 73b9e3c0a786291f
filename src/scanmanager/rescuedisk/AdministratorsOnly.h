// Whether a file or folder is the administrators' alone, as what a rescue disk leaves must be before it is believed.
#pragma once

#include <windows.h>

#include "platform/WString.h"

namespace oxel {

/// True when SYSTEM or the Administrators own it and nobody else may change it. Logs why not.
bool IsAdministratorsOnly(const WString& path);

/// Whether the list lets anybody but SYSTEM and the Administrators change the file. A null list allows all. An entry
/// that denies can only take rights away, and one that only the children inherit gives none here.
bool AnotherMayWrite(ACL* dacl);

}  // namespace oxel
