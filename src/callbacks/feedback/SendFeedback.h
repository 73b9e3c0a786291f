// Puts a feedback together and sends as much of it as can be had. Failures are logged, and only make it smaller.
#pragma once

#include <cstdint>

#include "callbacks/feedback/KoraFeedbackHelper.h"

namespace oxel {

/// Sends the blob, and the engine's file when it is within the limit. The blob describes the process, unless that is 0.
void SendPlainFeedback(const IKoraFeedbackHelperInterface& fbHelper, FeedbackSchema schema, std::uint32_t processId);

/// For a memory scan: the same, with a dump of the scanned process when the engine asks for one. The blob describes the
/// parent.
void SendMemoryScanFeedback(const IKoraFeedbackHelperInterface& fbHelper, std::uint32_t processId,
                            std::uint32_t parentProcessId);

}  // namespace oxel
