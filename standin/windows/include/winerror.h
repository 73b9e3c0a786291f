// Windows error codes.
#pragma once

#include <minwindef.h>

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_INVALID_FUNCTION = 1;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_NO_MORE_FILES = 18;
inline constexpr LONG ERROR_WRITE_PROTECT = 19;
inline constexpr LONG ERROR_NOT_READY = 21;
inline constexpr LONG ERROR_CRC = 23;
inline constexpr LONG ERROR_SEEK = 25;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_HANDLE_EOF = 38;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
inline constexpr LONG ERROR_BAD_NETPATH = 53;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_INVALID_NAME = 123;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_NEGATIVE_SEEK = 131;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_FILE_TOO_LARGE = 223;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_OPLOCK_NOT_GRANTED = 300;
inline constexpr LONG ERROR_MR_MID_NOT_FOUND = 317;
// The module defines these where an SDK lacks them, and so tests for them as the macros that the SDK's names are.
inline constexpr LONG ERROR_APP_INIT_FAILURE = 575;
#define ERROR_APP_INIT_FAILURE ERROR_APP_INIT_FAILURE
inline constexpr LONG ERROR_OPLOCK_BREAK_IN_PROGRESS = 742;
#define ERROR_OPLOCK_BREAK_IN_PROGRESS ERROR_OPLOCK_BREAK_IN_PROGRESS
inline constexpr LONG ERROR_WAIT_FOR_OPLOCK = 765;
#define ERROR_WAIT_FOR_OPLOCK ERROR_WAIT_FOR_OPLOCK
inline constexpr LONG ERROR_CANNOT_BREAK_OPLOCK = 802;
#define ERROR_CANNOT_BREAK_OPLOCK ERROR_CANNOT_BREAK_OPLOCK
inline constexpr LONG ERROR_IO_PENDING = 997;
inline constexpr LONG ERROR_NOACCESS = 998;
inline constexpr LONG ERROR_NO_TOKEN = 1008;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr LONG ERROR_IO_DEVICE = 1117;
inline constexpr LONG ERROR_JOURNAL_DELETE_IN_PROGRESS = 1178;
inline constexpr LONG ERROR_JOURNAL_NOT_ACTIVE = 1179;
inline constexpr LONG ERROR_JOURNAL_ENTRY_DELETED = 1181;
inline constexpr LONG ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr LONG ERROR_NO_SUCH_PRIVILEGE = 1313;
inline constexpr LONG ERROR_INVALID_SID = 1337;
inline constexpr LONG ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr LONG ERROR_CANT_ACCESS_FILE = 1920;
inline constexpr LONG ERROR_CANT_RESOLVE_FILENAME = 1921;

// The CryptoAPI's.
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
inline constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
inline constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr DWORD NTE_FAIL = 0x80090020;
