// Follows the engine into and out of archives, to learn whether a password guards an e-mail's attachment.
#pragma once

#include "callbacks/archive/ArchiveLayerTable.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"

namespace oxel {

void HandleLayerBegin(const KORAFI_LAYER_BGN& record, ArchiveLayerTable& layers);
void HandleLayerEnd(ArchiveLayerTable& layers);
void HandleExtractionBegin(const KORAFI_BGNEXTRACT& record, ArchiveLayerTable& layers);

/// Marks the table when nothing but attachments lie between the protected layer and an e-mail.
void HandlePasswordProtected(const KORAFI_PW_PROTECT& record, ArchiveLayerTable& layers);

}  // namespace oxel
