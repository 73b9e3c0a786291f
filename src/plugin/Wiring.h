// The one place where the scan manager is handed what it needs from the layers above it.
#pragma once

namespace oxel {

class ScanManager;

/// Gives a newly made scan manager its handlers and workers.
void Wire(ScanManager& manager);

}  // namespace oxel
