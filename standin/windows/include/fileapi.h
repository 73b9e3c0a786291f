// Files, folders, paths and volumes.
#pragma once

#include <minwindef.h>

inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD DELETE = 0x10000;
inline constexpr DWORD WRITE_DAC = 0x40000;
inline constexpr DWORD WRITE_OWNER = 0x80000;
inline constexpr DWORD SYNCHRONIZE = 0x100000;

inline constexpr DWORD FILE_READ_DATA = 0x1;
inline constexpr DWORD FILE_WRITE_DATA = 0x2;
inline constexpr DWORD FILE_APPEND_DATA = 0x4;
inline constexpr DWORD FILE_WRITE_EA = 0x10;
inline constexpr DWORD FILE_EXECUTE = 0x20;
inline constexpr DWORD FILE_DELETE_CHILD = 0x40;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x80;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x100;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
inline constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x4000;
// The module defines these where an SDK lacks them, and so tests for them as the macros that the SDK's names are.
inline constexpr DWORD FILE_ATTRIBUTE_RECALL_ON_OPEN = 0x40000;
#define FILE_ATTRIBUTE_RECALL_ON_OPEN FILE_ATTRIBUTE_RECALL_ON_OPEN
inline constexpr DWORD FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS = 0x400000;
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;

/// All transfers are synchronous here: the calls take a null pointer.
struct OVERLAPPED;

struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

struct FILE_NAME_INFO {
    DWORD FileNameLength;  ///< In bytes.
    WCHAR FileName[1];
};
enum FILE_INFO_BY_HANDLE_CLASS { FileNameInfo = 2 };

enum FILE_ID_TYPE { FileIdType };
struct FILE_ID_DESCRIPTOR {
    DWORD dwSize;
    FILE_ID_TYPE Type;
    union {
        LARGE_INTEGER FileId;
        BYTE ExtendedFileId[16];
    };
};

extern "C" {

// Open files.
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
HANDLE OpenFileById(HANDLE volume, FILE_ID_DESCRIPTOR* id, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                    DWORD flags);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD origin);
BOOL SetEndOfFile(HANDLE file);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* buffer, DWORD size);
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED* overlapped);

// Files and folders by name.
DWORD GetFileAttributesW(const WCHAR* path);
BOOL GetFileAttributesExW(const WCHAR* path, GET_FILEEX_INFO_LEVELS level, void* information);
BOOL SetFileAttributesW(const WCHAR* path, DWORD attributes);
/// Finds one file by its name, or lists a folder for `folder\*`. Other wildcards are refused.
HANDLE FindFirstFileW(const WCHAR* path, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE search);
BOOL CreateDirectoryW(const WCHAR* path, SECURITY_ATTRIBUTES* security);
BOOL DeleteFileW(const WCHAR* path);
BOOL CopyFileW(const WCHAR* from, const WCHAR* to, BOOL failIfExists);
BOOL MoveFileW(const WCHAR* from, const WCHAR* to);
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags);
UINT GetTempFileNameW(const WCHAR* folder, const WCHAR* prefix, UINT unique, WCHAR* path);

// Paths. No drive keeps 8.3 names, so a path is its own long and short form.
DWORD GetLongPathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity);
DWORD GetShortPathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity);
UINT GetSystemDirectoryW(WCHAR* buffer, UINT capacity);
DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity);

// Drives and volumes.
UINT GetDriveTypeW(const WCHAR* path);
DWORD GetLogicalDriveStringsW(DWORD capacity, WCHAR* buffer);
BOOL GetVolumePathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity);
BOOL GetVolumeInformationW(const WCHAR* root, WCHAR* label, DWORD labelCapacity, DWORD* serialNumber,
                           DWORD* longestName, DWORD* flags, WCHAR* fileSystem, DWORD fileSystemCapacity);
BOOL GetDiskFreeSpaceW(const WCHAR* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);
BOOL GetDiskFreeSpaceExW(const WCHAR* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* free);
HANDLE FindFirstVolumeW(WCHAR* name, DWORD capacity);
BOOL FindNextVolumeW(HANDLE search, WCHAR* name, DWORD capacity);
BOOL FindVolumeClose(HANDLE search);
DWORD QueryDosDeviceW(const WCHAR* name, WCHAR* buffer, DWORD capacity);
}
