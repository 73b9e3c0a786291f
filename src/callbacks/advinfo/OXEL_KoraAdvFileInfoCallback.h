// Answers the engine's advanced file information: it follows the archive layers of a scan, tells the engine who made
// the access and how, and hands suspicious objects on.
#pragma once

#include <cstdint>

#include "platform/abi/engines/KoraAdvFileInfo.h"

namespace oxel {

/// For CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK. Deals with the first record of the chain that it knows, and no other.
std::uint32_t AdvFileInfoCallback(KoraAfiContext* engine, KORAFI_HEADER* first, KoraCallbackData* data);

}  // namespace oxel
