/*
 * Helpers that build nested message blocks for reports: a block starts with its version, takes
 * optional texts, and can hold one nested block per signer.
 */
#include "callbacks/report/MessageBlocks.h"

#include <algorithm>

#include "platform/FixedText.h"
#include "platform/abi/detection/DetectionMessage.h"

namespace oxel {

OXEL_DataHandleWrapper NewBlock(MessageId dataId, std::uint32_t version) {
    OXEL_DataHandleWrapper block(dataId);
    block.PutUInt32(MSG_ID_RESULT, version);
    return block;
}

void PutTextIfSet(OXEL_DataHandleWrapper& block, MessageId id, const WCHAR* text) {
    if (text != nullptr) {
        block.PutWString(id, WStringView(text));
    }
}

void PutSigners(OXEL_DataHandleWrapper& block, MessageId countId, std::span<const SignerSlot> signers) {
    // The count is the length of the span, empty slots included, so trim the slots with UsedSlots
    // beforehand.
    block.PutUInt32(countId, static_cast<std::uint32_t>(signers.size()));
    for (const SignerSlot& signer : signers) {
        OXEL_DataHandleWrapper nested = NewBlock(signer_block::ID);
        nested.PutWString(signer_block::NAME, FieldText(signer.name));
        nested.PutInt32(signer_block::IS_VALID, signer.isValid != 0);
        block.PutData(nested);
    }
}

std::span<const SignerSlot> UsedSlots(std::span<const SignerSlot> slots) {
    // Counts named slots and takes that many from the front, which relies on used slots coming
    // first without gaps.
    return slots.first(std::ranges::count_if(slots, [](const SignerSlot& slot) { return slot.name[0] != 0; }));
}

}  // namespace oxel
