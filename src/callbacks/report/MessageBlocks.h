// The pieces that the nested blocks of reports and results are made of.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {

/// An empty block but for its version.
[[nodiscard]] OXEL_DataHandleWrapper NewBlock(MessageId dataId, std::uint32_t version = 0);

/// Puts the bytes of a number or a digest.
template <typename Value>
requires std::has_unique_object_representations_v<Value>
void PutBytes(OXEL_DataHandleWrapper& block, MessageId id, const Value& value) {
    block.PutBinary(id, &value, sizeof(value));
}

void PutTextIfSet(OXEL_DataHandleWrapper& block, MessageId id, const WCHAR* text);

/// Puts the number of signers under `countId`, then a block for each.
void PutSigners(OXEL_DataHandleWrapper& block, MessageId countId, std::span<const SignerSlot> signers);

/// As many slots from the first as there are slots with a name. With a gap among the names that includes the gap and
/// leaves out a name, which is what the readers of these blocks have always been sent.
[[nodiscard]] std::span<const SignerSlot> UsedSlots(std::span<const SignerSlot> slots);

}  // namespace oxel
