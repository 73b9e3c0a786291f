// Answers the engine's requests to send a sample of what it saw to the back end.
#pragma once

#include <cstdint>

#include "platform/abi/Organizer.h"
#include "platform/abi/engines/KoraCallbacks.h"

namespace oxel {

struct InternalFeedbackSettings;

/// Every handler that scans through the engine embeds one, and points its scans' callback data at it.
/// Any number of scans may be in it at once.
class OXEL_KoraFeedbackCallback {
public:
    /// The first one in the process loads the internal feedback settings, which are never loaded again.
    explicit OXEL_KoraFeedbackCallback(PluginInterfaceOrganizer* organizer);

    /// Whether the request was taken up, however the sending went.
    bool operator()(const KoraCallbackData& data, const KoraFeedbackControlBlock& request) const;

private:
    PluginInterfaceOrganizer* m_organizer;
    const InternalFeedbackSettings& m_settings;
};

/// For CMD_KORA_ENG_SET_FEEDBACK_CALLBACK. Answers 1 when the request was taken up, else 0.
std::uint32_t EngineFeedbackCallBack(KoraContext context, KoraFileControlBlock* object,
                                     KoraFeedbackControlBlock* request);

}  // namespace oxel
