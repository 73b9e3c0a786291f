// Whether a file or folder is the administrators' alone, as what a rescue disk leaves must be before it is believed.
#pragma once

#include "platform/WString.h"

namespace oxel {

/// True when SYSTEM or the Administrators own it and nobody else may change it. Logs why not.
bool IsAdministratorsOnly(const WString& path);

}  // namespace oxel
