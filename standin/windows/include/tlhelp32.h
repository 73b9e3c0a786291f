// Snapshots of the running processes, and of the main module of one.
#pragma once

#include <windows.h>

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x8;

struct PROCESSENTRY32W {
    DWORD dwSize;
    DWORD th32ProcessID;
    DWORD th32ParentProcessID;
};

struct MODULEENTRY32W {
    DWORD dwSize;
    BYTE* modBaseAddr;
    DWORD modBaseSize;
    WCHAR szExePath[MAX_PATH];  ///< Empty for a program that lies on no drive.
};

extern "C" {
/// Takes one of the two flags. A process id of 0 means this process.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);

/// The module reaches from the first mapping of the process's program file to the end of the last.
BOOL Module32FirstW(HANDLE snapshot, MODULEENTRY32W* entry);

/// Succeeds with fewer bytes when the readable memory ends early.
BOOL Toolhelp32ReadProcessMemory(DWORD processId, const void* address, void* buffer, SIZE_T size, SIZE_T* bytesRead);
}
