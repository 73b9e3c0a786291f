// PeDif finds the work of a file infector that the engine does not know, by comparing a program with its past.
#pragma once

#include "filescan/road/FileScan.h"

namespace oxel {

/// For a file in which the engine found nothing. Only programs are compared: in a manual scan, and in real time when
/// they are closed. A finding goes to the action manager and, where that wants it cleaned, the file is restored.
void DoPeDif(FileScan& scan);

}  // namespace oxel
