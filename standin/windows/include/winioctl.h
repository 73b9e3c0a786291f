// File-system controls: the change journal, and where a file lies on disk.
#pragma once

#include <minwindef.h>

inline constexpr DWORD FSCTL_GET_RETRIEVAL_POINTERS = 0x90073;
inline constexpr DWORD FSCTL_READ_USN_JOURNAL = 0x900BB;
inline constexpr DWORD FSCTL_CREATE_USN_JOURNAL = 0x900E7;
inline constexpr DWORD FSCTL_QUERY_USN_JOURNAL = 0x900F4;
inline constexpr DWORD FSCTL_DELETE_USN_JOURNAL = 0x900F8;

inline constexpr DWORD USN_DELETE_FLAG_DELETE = 0x1;
inline constexpr DWORD USN_DELETE_FLAG_NOTIFY = 0x2;

inline constexpr DWORD USN_REASON_DATA_OVERWRITE = 0x1;
inline constexpr DWORD USN_REASON_DATA_EXTEND = 0x2;
inline constexpr DWORD USN_REASON_FILE_CREATE = 0x100;
inline constexpr DWORD USN_REASON_FILE_DELETE = 0x200;
inline constexpr DWORD USN_REASON_RENAME_OLD_NAME = 0x1000;
inline constexpr DWORD USN_REASON_CLOSE = 0x80000000;

using USN = LONGLONG;

struct CREATE_USN_JOURNAL_DATA {
    ULONGLONG MaximumSize;
    ULONGLONG AllocationDelta;
};

struct DELETE_USN_JOURNAL_DATA {
    ULONGLONG UsnJournalID;
    DWORD DeleteFlags;
};

struct USN_JOURNAL_DATA_V0 {
    ULONGLONG UsnJournalID;
    USN FirstUsn;
    USN NextUsn;
    USN LowestValidUsn;
    USN MaxUsn;
    ULONGLONG MaximumSize;
    ULONGLONG AllocationDelta;
};

struct READ_USN_JOURNAL_DATA_V0 {
    USN StartUsn;
    DWORD ReasonMask;
    DWORD ReturnOnlyOnClose;
    ULONGLONG Timeout;
    ULONGLONG BytesToWaitFor;
    ULONGLONG UsnJournalID;
};

struct USN_RECORD {
    DWORD RecordLength;
    WORD MajorVersion;
    WORD MinorVersion;
    ULONGLONG FileReferenceNumber;
    ULONGLONG ParentFileReferenceNumber;
    USN Usn;
    LARGE_INTEGER TimeStamp;
    DWORD Reason;
    DWORD SourceInfo;
    DWORD SecurityId;
    DWORD FileAttributes;
    WORD FileNameLength;  ///< In bytes.
    WORD FileNameOffset;
    WCHAR FileName[1];
};

struct STARTING_VCN_INPUT_BUFFER {
    LARGE_INTEGER StartingVcn;
};

struct RETRIEVAL_POINTERS_BUFFER {
    DWORD ExtentCount;
    LARGE_INTEGER StartingVcn;
    struct {
        LARGE_INTEGER NextVcn;
        LARGE_INTEGER Lcn;
    } Extents[1];
};
