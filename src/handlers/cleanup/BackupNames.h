// Gives the cleanup engine's backup copies names that those of a later scan cannot overwrite.
#pragma once

#include "handlers/cleanup/GrxReportCollection.h"

namespace oxel {

/// Puts one generated name before the file name of each copy, on disk and in the map. A copy that cannot be renamed
/// keeps its path.
void CorrelateBackupFilename(GrxBackupMap& backups);

}  // namespace oxel
