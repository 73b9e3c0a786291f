// Names of the Windows SDK that some SDKs do not have yet (mingw-w64 10 among them), each with its documented value
// and defined only where the SDK lacks it. Include it in place of naming them from <windows.h> alone.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstddef>

#ifndef ERROR_APP_INIT_FAILURE
#define ERROR_APP_INIT_FAILURE 575L
#endif
#ifndef ERROR_OPLOCK_BREAK_IN_PROGRESS
#define ERROR_OPLOCK_BREAK_IN_PROGRESS 742L
#endif
#ifndef ERROR_WAIT_FOR_OPLOCK
#define ERROR_WAIT_FOR_OPLOCK 765L
#endif
#ifndef ERROR_CANNOT_BREAK_OPLOCK
#define ERROR_CANNOT_BREAK_OPLOCK 802L
#endif

#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

namespace oxel {

// The first versions of the change journal's records, under names of our own: a type cannot be tested for as a macro
// can, and the SDKs disagree on the plain names. mingw-w64 gives `USN_JOURNAL_DATA` and `READ_USN_JOURNAL_DATA` these
// layouts and has no `_V0` names; the current Windows SDK has both, and for Windows 8 on gives the plain names to the
// longer version 1, whose read also asks for the range of record versions to return.

/// What FSCTL_QUERY_USN_JOURNAL answers.
struct UsnJournalDataV0 {
    ULONGLONG UsnJournalID;
    USN FirstUsn;
    USN NextUsn;
    USN LowestValidUsn;
    USN MaxUsn;
    ULONGLONG MaximumSize;
    ULONGLONG AllocationDelta;
};
static_assert(sizeof(UsnJournalDataV0) == 56 && offsetof(UsnJournalDataV0, AllocationDelta) == 48);

/// What FSCTL_READ_USN_JOURNAL asks for; the records come back in version 2.
struct ReadUsnJournalDataV0 {
    USN StartUsn;
    DWORD ReasonMask;
    DWORD ReturnOnlyOnClose;
    ULONGLONG Timeout;
    ULONGLONG BytesToWaitFor;
    ULONGLONG UsnJournalID;
};
static_assert(sizeof(ReadUsnJournalDataV0) == 40 && offsetof(ReadUsnJournalDataV0, Timeout) == 16 &&
              offsetof(ReadUsnJournalDataV0, UsnJournalID) == 32);

}  // namespace oxel
