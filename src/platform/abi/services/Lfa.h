// The raw file access (LFA), the sibling that reaches files which an ordinary open cannot, and keeps the deny lists.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"

namespace oxel {

inline constexpr CommandId CMD_LFA_GET_FUNCTION_TABLE = 0x200006;  ///< Out: `LfaFunctionTable`.
inline constexpr CommandId CMD_LFA_MAY_BREAK_OPLOCK = 0x200007;    ///< In: a wide path. Out: a bool.
inline constexpr CommandId CMD_LFA_BACKUP_READ = 44221;            ///< In: `BackupReadRequest`. Out: `BackupReadReply`.
inline constexpr CommandId CMD_DENY_LIST_INSERT_PATH = 44225;      ///< In: `DenyRecord`, as for the next two.
inline constexpr CommandId CMD_DENY_LIST_ERASE_PATH = 44226;
inline constexpr CommandId CMD_DENY_LIST_SWITCH = 44227;  ///< Switches a list off.

/// How a file is opened. With no bit set, plain Windows calls are used.
enum class LfaMode : std::uint32_t {
    Read = 0x1,
    LockOnCertainErrors = 0x2,  ///< Tries the lock-breaking open after a sharing violation or a missing file.
    NoAccess = 0x4,             ///< Asks for no access; plain Windows calls do not open the file at all.
    LockOnAnyError = 0x10,      ///< Tries the lock-breaking open after any failure.
    FullAccess = 0x40,
    BackupReadOnly = 0x80,  ///< Never opens the file itself.
    AttributesOnly = 0x100,
};
inline constexpr Flags<LfaMode> LFA_MODE_NO_LFA{};

/// The access that `LfaMode::FullAccess` asks for.
inline constexpr DWORD LFA_FULL_ACCESS = 0xFFFFFFFF;

// Windows' file information classes, each record with its number.
struct LfaBasicInformation {
    static constexpr std::uint32_t CLASS = 4;
    FILETIME creationTime{};  ///< When setting, a time of zero stays as it is.
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
    FILETIME changeTime{};
    alignas(8) DWORD attributes = 0;
};
static_assert(sizeof(LfaBasicInformation) == 40 && offsetof(LfaBasicInformation, attributes) == 32);

struct LfaStandardInformation {
    static constexpr std::uint32_t CLASS = 5;
    std::int64_t allocationSize = 0;
    std::int64_t endOfFile = 0;
    std::uint32_t linkCount = 0;
    bool deletePending = false;
    bool directory = false;
};
static_assert(sizeof(LfaStandardInformation) == 24 && offsetof(LfaStandardInformation, endOfFile) == 8);

struct LfaPositionInformation {
    static constexpr std::uint32_t CLASS = 14;
    std::int64_t position = 0;
};

struct LfaEndOfFileInformation {
    static constexpr std::uint32_t CLASS = 20;
    std::int64_t endOfFile = 0;
};

using LfaCreateFile = decltype(&CreateFileW);
using LfaCloseHandle = decltype(&CloseHandle);
using LfaReadFile = decltype(&ReadFile);
using LfaFileInformation = BOOL (*)(HANDLE file, void* record, std::uint32_t size, std::uint32_t informationClass);

/// The sibling's file functions. They report through the thread's last error, as their Windows namesakes do.
struct LfaFunctionTable {
    std::uint32_t headerTag = 104;  ///< The sibling expects these two values in a request.
    std::uint32_t headerVersion = 64;
    std::uint64_t reserved = 0;
    LfaCreateFile pfCreateFileAltW = nullptr;  ///< Null on failure; `pfCloseHandle` closes its handles.
    void* unusedEntryA = nullptr;
    LfaCreateFile pfCreateFileW = nullptr;
    LfaCloseHandle pfCloseHandle = nullptr;
    LfaCreateFile pfOpenLockFileW = nullptr;  ///< Breaks locks; its handles are read in whole sectors.
    LfaReadFile pfReadFile = nullptr;
    LfaReadFile pfReadFileAlt = nullptr;
    LfaCloseHandle pfCloseLockFile = nullptr;
    void* unusedEntryB = nullptr;
    decltype(&SetFilePointerEx) pfSetFilePointerEx = nullptr;
    void* unusedEntriesC[3]{};
    LfaFileInformation pfZwQueryInformationFileW = nullptr;
    LfaFileInformation pfZwSetInformationFileW = nullptr;
    void* unusedEntriesD[11]{};
};
static_assert(sizeof(LfaFunctionTable) == 224 && offsetof(LfaFunctionTable, pfCreateFileAltW) == 16 &&
              offsetof(LfaFunctionTable, pfCreateFileW) == 32 && offsetof(LfaFunctionTable, pfCloseLockFile) == 72 &&
              offsetof(LfaFunctionTable, pfSetFilePointerEx) == 88 &&
              offsetof(LfaFunctionTable, pfZwQueryInformationFileW) == 120);

/// The longer table that some of the platform's components hold in place of an `LfaFunctionTable`.
struct LfaLongFunctionTable {
    void* unusedEntriesA[14]{};
    LfaCreateFile pfCreateFileW = nullptr;
    LfaCloseHandle pfCloseHandle = nullptr;
    void* unusedEntriesB[24]{};
    LfaCreateFile pfOpenLockFileW = nullptr;
    void* unusedEntriesC[2]{};
    LfaCloseHandle pfCloseLockFile = nullptr;
};
static_assert(offsetof(LfaLongFunctionTable, pfCreateFileW) == 112 &&
              offsetof(LfaLongFunctionTable, pfOpenLockFileW) == 320 &&
              offsetof(LfaLongFunctionTable, pfCloseLockFile) == 344);

/// Names backup data that the sibling reads on the module's behalf.
struct BackupReadContext {
    std::uint32_t size = 0;  ///< Zero when there is no such data.
    std::uint32_t reserved = 0;
    std::uint64_t id = 0;
};
static_assert(sizeof(BackupReadContext) == 16);

struct BackupReadRequest {
    BackupReadContext context;
    std::uint32_t position = 0;
    std::uint32_t count = 0;
    std::uint32_t bufferSize = 0;
};
static_assert(offsetof(BackupReadRequest, position) == 16 && offsetof(BackupReadRequest, bufferSize) == 24);

struct BackupReadReply {
    void* buffer = nullptr;
    std::uint32_t bytesRead = 0xFFFFFFFF;
};
static_assert(offsetof(BackupReadReply, bytesRead) == 8);

/// Names a path to the deny lists.
struct DenyRecord {
    bool asyncList = false;
    bool eventList = false;
    std::uint8_t reserved[6]{};
    const WCHAR* path = nullptr;  ///< Null when switching a list off.
};
static_assert(sizeof(DenyRecord) == 16 && offsetof(DenyRecord, path) == 8);

}  // namespace oxel
