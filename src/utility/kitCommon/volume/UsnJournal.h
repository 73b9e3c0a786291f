// The change journal of a volume. On failure `error`, unless it is null, gets the system's error; nothing is logged.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <functional>

#include "platform/SdkNames.h"
#include "utility/kitCommon/volume/Volume.h"

namespace oxel {

inline constexpr DWORD USN_REASON_ANY = 0xFFFFFFFF;

/// The file system chooses the size.
bool CreateUsnJournal(WCHAR driveLetter, DWORD* error);

/// Without an id, the volume is asked for its journal's.
bool DeleteUsnJournal(WCHAR driveLetter, DWORD* error, const std::uint64_t* journalId, DWORD deleteFlags);

bool QueryUsnJournal(HANDLE volume, UsnJournalDataV0& journal, DWORD* error);

/// The record lives until the callback returns. False stops the enumeration.
using UsnRecordCallback = std::function<bool(const USN_RECORD& record)>;

/// Hands the callback (which may be empty) every record from `startUsn` on, without waiting for new ones.
/// True, with error 0, at the journal's end. When the callback stops it: false, and `error` stays as it was.
bool EnumUsnData(HANDLE volume, USN startUsn, std::uint64_t journalId, const UsnRecordCallback& callback, DWORD& error,
                 DWORD reasonMask = USN_REASON_ANY);

inline bool QueryUsnJournal(const VolumeHandle& volume, UsnJournalDataV0& journal, DWORD* error) {
    return QueryUsnJournal(volume.Get(), journal, error);
}

inline bool EnumUsnData(const VolumeHandle& volume, USN startUsn, std::uint64_t journalId,
                        const UsnRecordCallback& callback, DWORD& error, DWORD reasonMask = USN_REASON_ANY) {
    return EnumUsnData(volume.Get(), startUsn, journalId, callback, error, reasonMask);
}

}  // namespace oxel
