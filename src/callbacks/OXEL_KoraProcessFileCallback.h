// The functions that handlers register with the virus-scan engine for files and archives.
#pragma once

#include <cstdint>

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/engines/KoraCallbacks.h"

namespace oxel {

/// Each handler embeds one and names it in the callback data of its scans. It only routes the engine's calls: what
/// they do is in process/ and archive/.
class OXEL_KoraProcessFileCallback {
public:
    explicit OXEL_KoraProcessFileCallback(PluginInterfaceOrganizer* organizer) noexcept : m_organizer(organizer) {}

    std::int32_t ProcessFileCallBackFunc(KoraContext context, KoraFileControlBlock& block, KoraCallbackId id,
                                         KoraAction& action) const;

    /// Notes the file type of a member that was just extracted. 1 when it did, 0 for invalid input.
    static std::int32_t PostExtractArchCallBackFunc(KoraContext context, KoraResource* resource,
                                                    KoraCallbackData* data) noexcept;

    /// Adds a resource report for an object embedded in a document.
    static void OleEmbedCallBackFunc(KoraContext context, KoraOleEmbedInfo* info, KoraCallbackData* data) noexcept;

private:
    PluginInterfaceOrganizer* m_organizer;
};

/// Hands the call to the object that the block's callback data names.
std::int32_t EngineProcessFileCallBack(KoraContext context, KoraFileControlBlock* block, KoraCallbackId id,
                                       KoraAction* action) noexcept;

/// While cloud-assisted scanning is on, leaves archives closed and asks for a cloud rescan of them.
std::int32_t EnginePreExtractArchCallBack(KoraContext context, void*, void*, KoraCallbackData* data) noexcept;

}  // namespace oxel
