// Sets up and releases a detection record.
#pragma once

#include <tuple>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

/// Makes the record a fresh one, without releasing what it held. A newly declared record is fresh already.
KoraScanParameter& InitKoraScanParameter(KoraScanParameter& record) noexcept;

/// Releases the record's process chain.
void FreeKoraScanParameter(KoraScanParameter& record) noexcept;

/// The record's message, which is created when it has none.
[[nodiscard]] OXEL_DataHandleWrapper RecordMessage(KoraScanParameter& record);

/// Points each text of the record that its message holds at the message's copy.
void SetKoraScanParameterStrings(KoraScanParameter& record) noexcept;

/// Leaves the record without a message, and without the texts that pointed into it.
void DestroyRecordMessage(KoraScanParameter& record) noexcept;

/// Makes `target` a deep copy with a message and a process chain of its own. What it held is released.
void CopyKoraScanParameter(KoraScanParameter& target, const KoraScanParameter& source);

/// A record that owns its message and its process chain. It adds no field, so an array of them is an array of records.
struct ScopedScanParameter : KoraScanParameter {
    ScopedScanParameter() = default;
    ScopedScanParameter(const ScopedScanParameter&) = delete;
    ScopedScanParameter& operator=(const ScopedScanParameter&) = delete;

    /// The texts that point into the message die with the record, so they are not unbound first.
    ~ScopedScanParameter() {
        std::ignore = OXEL_DataHandleWrapper::Adopt(message);
        FreeKoraScanParameter(*this);
    }
};
static_assert(sizeof(ScopedScanParameter) == sizeof(KoraScanParameter));

}  // namespace oxel
