// The native file calls of ntdll.dll.
#pragma once

#include <windows.h>

// The attributes go into OBJECT_ATTRIBUTES, not into the options of NtCreateFile.
inline constexpr ULONG OBJ_CASE_INSENSITIVE = 0x40;

// The dispositions are numbered differently from those of CreateFileW: 1 opens an existing file
// here, but means CREATE_NEW there.
inline constexpr ULONG FILE_OPEN = 1;
inline constexpr ULONG FILE_CREATE = 2;
inline constexpr ULONG FILE_OPEN_IF = 3;
inline constexpr ULONG FILE_OVERWRITE = 4;
inline constexpr ULONG FILE_OVERWRITE_IF = 5;

inline constexpr ULONG FILE_NO_INTERMEDIATE_BUFFERING = 0x8;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_ALERT = 0x10;
inline constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x40;
inline constexpr ULONG FILE_COMPLETE_IF_OPLOCKED = 0x100;
inline constexpr ULONG FILE_RANDOM_ACCESS = 0x800;
inline constexpr ULONG FILE_DELETE_ON_CLOSE = 0x1000;
inline constexpr ULONG FILE_OPEN_FOR_BACKUP_INTENT = 0x4000;

// The text is counted, so a reader must go by Length and not look for a terminator. Three
// characters give a Length of 6.
struct UNICODE_STRING {
    USHORT Length;  ///< In bytes, without a terminator.
    USHORT MaximumLength;
    WCHAR* Buffer;
};

struct OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    UNICODE_STRING* ObjectName;
    ULONG Attributes;
    void* SecurityDescriptor;
    void* SecurityQualityOfService;
};

struct IO_STATUS_BLOCK {
    NTSTATUS Status;
    ULONG_PTR Information;
};

extern "C" {
NTSTATUS NtCreateFile(HANDLE* file, DWORD access, OBJECT_ATTRIBUTES* object, IO_STATUS_BLOCK* outcome,
                      LARGE_INTEGER* allocationSize, ULONG attributes, ULONG share, ULONG disposition, ULONG options,
                      void* extendedAttributes, ULONG extendedAttributesSize);
NTSTATUS NtClose(HANDLE object);
// The native calls return their status, so a caller that wants a Win32 error code has to translate
// it here.
ULONG RtlNtStatusToDosError(NTSTATUS status);
// On success the buffer of `nativePath` is allocated for the caller, who releases it with
// RtlFreeUnicodeString.
BOOLEAN RtlDosPathNameToNtPathName_U(const WCHAR* path, UNICODE_STRING* nativePath, WCHAR** fileName, void* relative);
void RtlFreeUnicodeString(UNICODE_STRING* text);
}
