// Completes and sends the feedback on a census detection. No failure here keeps the detection from being acted on.
#pragma once

#include <cstdint>

#include "handlers/census/SnakeBlob.h"
#include "platform/PluginInterfaceClass.h"

namespace oxel {

[[nodiscard]] scan::Signer QuerySigner(PluginInterfaceOrganizer* organizer, const WString& path);

/// The version of the installed cloud-assisted pattern; 0 when it cannot be had. `engine` may be null.
[[nodiscard]] std::uint32_t GetKoraPatternVersion(const PluginInterfaceClass* engine);

/// Adds the findings to the blob, and hands it to the action manager.
void SendFeedback(PluginInterfaceOrganizer* organizer, scan::CSnakeBlob& blob, const scan::CensusFindings& findings);

}  // namespace oxel
