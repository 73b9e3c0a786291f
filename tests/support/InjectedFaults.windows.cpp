// The injected faults of the Linux stand-in of Windows, for a test built for Windows: while a fault on a call lives,
// the test program's imports of that call go to a replacement here that fails as the stand-in's call would, or calls
// on to Windows. Only calls of the program's own code count; the libraries linked in with it (the thread library, the
// standard library, the test framework) call Windows where over the stand-in they would not, and go straight on.
#include <windows.h>

#include <rpc.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/siblings/FileDriver.h"
#include "standin/windows/Faults.h"
#include "support/ImportPatch.h"
#include "support/ProgramCode.h"
#include "support/SlimLock.h"

namespace oxel::standin {
namespace {

oxel::test::SlimLock g_faultsMutex;  // Guards the list and the counters of its faults.
std::vector<ScopedFault*> g_faults;

}  // namespace

std::optional<DWORD> InjectedError(std::string_view call, std::basic_string_view<WCHAR> subject) {
    const std::scoped_lock lock(g_faultsMutex);
    for (ScopedFault* fault : g_faults) {
        const FaultFilter& filter = fault->m_filter;
        const bool matches = fault->m_call == call && subject.find(filter.subject) != subject.npos;
        if (matches && ++fault->m_matches > filter.skip && fault->m_hits < filter.times) {
            ++fault->m_hits;
            return fault->m_error;
        }
    }
    return std::nullopt;
}

namespace {

using WText = std::basic_string<WCHAR>;
using WTextView = std::basic_string_view<WCHAR>;

/// Where a replacement finds the function that it stands in front of.
template <class Function>
struct Original {
    std::atomic<void*> address = nullptr;

    template <class... Arguments>
    auto operator()(Arguments... arguments) const {
        return reinterpret_cast<Function*>(address.load())(arguments...);
    }
};

/// The error that a fault wants the call to fail with, when the program's own code made it.
std::optional<DWORD> Injected(const void* caller, std::string_view call, WTextView subject = {}) {
    return oxel::test::IsProgramCode(caller) ? InjectedError(call, subject) : std::nullopt;
}

template <class Result>
Result Failing(DWORD error, Result result) {
    SetLastError(error);
    return result;
}

WTextView Text(const WCHAR* text) {
    return text ? WTextView(text) : WTextView();
}

WText Widened(const char* text) {
    const std::string_view narrow = text ? std::string_view(text) : std::string_view();
    return {narrow.begin(), narrow.end()};
}

/// A file handle's path as the stand-in names it: C:\folder\name.
WText PathOf(HANDLE file) {
    WCHAR path[MAX_PATH * 2]{};
    const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, VOLUME_NAME_DOS);
    WTextView text(path, length < MAX_PATH * 2 ? length : 0);
    constexpr WTextView LONG_PATH_PREFIX = L"\\\\?\\";
    if (text.starts_with(LONG_PATH_PREFIX)) {
        text.remove_prefix(LONG_PATH_PREFIX.size());
    }
    return WText(text);
}

#define OXEL_CALLER __builtin_return_address(0)

// Files.

Original<decltype(CreateFileW)> g_createFileW;
HANDLE WINAPI FaultyCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    const void* caller = OXEL_CALLER;
    // Over the stand-in the raw file access's open despite sharing is a call of its own, with faults of its own.
    const bool despiteSharing =
        oxel::test::FunctionContaining(caller) == reinterpret_cast<const void*>(&OpenDespiteSharing);
    if (const auto error = Injected(caller, despiteSharing ? "OpenDespiteSharing" : "CreateFileW", Text(path))) {
        return Failing(*error, INVALID_HANDLE_VALUE);
    }
    return g_createFileW(path, access, share, security, disposition, flags, model);
}

Original<decltype(ReadFile)> g_readFile;
BOOL WINAPI FaultyReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    if (const auto error = Injected(OXEL_CALLER, "ReadFile", PathOf(file))) {
        if (done) {
            *done = 0;
        }
        return Failing(*error, FALSE);
    }
    return g_readFile(file, buffer, count, done, overlapped);
}

Original<decltype(WriteFile)> g_writeFile;
BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    if (const auto error = Injected(OXEL_CALLER, "WriteFile", PathOf(file))) {
        if (done) {
            *done = 0;
        }
        return Failing(*error, FALSE);
    }
    return g_writeFile(file, buffer, count, done, overlapped);
}

Original<decltype(SetFilePointerEx)> g_setFilePointerEx;
BOOL WINAPI FaultySetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD origin) {
    if (const auto error = Injected(OXEL_CALLER, "SetFilePointerEx", PathOf(file))) {
        return Failing(*error, FALSE);
    }
    return g_setFilePointerEx(file, distance, position, origin);
}

Original<decltype(GetFileSizeEx)> g_getFileSizeEx;
BOOL WINAPI FaultyGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    if (const auto error = Injected(OXEL_CALLER, "GetFileSizeEx", PathOf(file))) {
        return Failing(*error, FALSE);
    }
    return g_getFileSizeEx(file, size);
}

Original<decltype(DeleteFileW)> g_deleteFileW;
BOOL WINAPI FaultyDeleteFileW(LPCWSTR path) {
    if (const auto error = Injected(OXEL_CALLER, "DeleteFileW", Text(path))) {
        return Failing(*error, FALSE);
    }
    return g_deleteFileW(path);
}

Original<decltype(CopyFileW)> g_copyFileW;
BOOL WINAPI FaultyCopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    if (const auto error = Injected(OXEL_CALLER, "CopyFileW", Text(from))) {
        return Failing(*error, FALSE);
    }
    return g_copyFileW(from, to, failIfExists);
}

Original<decltype(FindFirstFileW)> g_findFirstFileW;
HANDLE WINAPI FaultyFindFirstFileW(LPCWSTR path, LPWIN32_FIND_DATAW found) {
    if (const auto error = Injected(OXEL_CALLER, "FindFirstFileW", Text(path))) {
        return Failing(*error, INVALID_HANDLE_VALUE);
    }
    return g_findFirstFileW(path, found);
}

Original<decltype(GetVolumePathNameW)> g_getVolumePathNameW;
BOOL WINAPI FaultyGetVolumePathNameW(LPCWSTR path, LPWSTR buffer, DWORD capacity) {
    if (const auto error = Injected(OXEL_CALLER, "GetVolumePathNameW", Text(path))) {
        return Failing(*error, FALSE);
    }
    return g_getVolumePathNameW(path, buffer, capacity);
}

Original<decltype(GetModuleFileNameW)> g_getModuleFileNameW;
DWORD WINAPI FaultyGetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity) {
    if (const auto error = Injected(OXEL_CALLER, "GetModuleFileNameW")) {
        return Failing(*error, DWORD{0});
    }
    return g_getModuleFileNameW(module, buffer, capacity);
}

Original<decltype(DeviceIoControl)> g_deviceIoControl;
BOOL WINAPI FaultyDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                  LPDWORD returned, LPOVERLAPPED overlapped) {
    if (const auto error = Injected(OXEL_CALLER, "DeviceIoControl")) {
        if (returned) {
            *returned = 0;
        }
        return Failing(*error, FALSE);
    }
    return g_deviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
}

// Text and the environment.

Original<decltype(MultiByteToWideChar)> g_multiByteToWideChar;
int WINAPI FaultyMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR buffer, int capacity) {
    if (const auto error = Injected(OXEL_CALLER, "MultiByteToWideChar")) {
        return Failing(*error, 0);
    }
    return g_multiByteToWideChar(codePage, flags, text, length, buffer, capacity);
}

Original<decltype(WideCharToMultiByte)> g_wideCharToMultiByte;
int WINAPI FaultyWideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int length, LPSTR buffer, int capacity,
                                     LPCCH replacement, LPBOOL replaced) {
    if (const auto error = Injected(OXEL_CALLER, "WideCharToMultiByte")) {
        return Failing(*error, 0);
    }
    return g_wideCharToMultiByte(codePage, flags, text, length, buffer, capacity, replacement, replaced);
}

Original<decltype(ExpandEnvironmentStringsW)> g_expandEnvironmentStringsW;
DWORD WINAPI FaultyExpandEnvironmentStringsW(LPCWSTR text, LPWSTR buffer, DWORD capacity) {
    if (const auto error = Injected(OXEL_CALLER, "ExpandEnvironmentStringsW", Text(text))) {
        return Failing(*error, DWORD{0});
    }
    return g_expandEnvironmentStringsW(text, buffer, capacity);
}

// Threads, events, timers and memory.

Original<decltype(CreateEventA)> g_createEventA;
HANDLE WINAPI FaultyCreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (const auto error = Injected(OXEL_CALLER, "CreateEventA", Widened(name))) {
        return Failing(*error, HANDLE{nullptr});
    }
    return g_createEventA(security, manualReset, initialState, name);
}

Original<decltype(CreateThread)> g_createThread;
HANDLE WINAPI FaultyCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE routine,
                                 LPVOID parameter, DWORD flags, LPDWORD id) {
    if (const auto error = Injected(OXEL_CALLER, "CreateThread")) {
        return Failing(*error, HANDLE{nullptr});
    }
    return g_createThread(security, stack, routine, parameter, flags, id);
}

Original<decltype(ResumeThread)> g_resumeThread;
DWORD WINAPI FaultyResumeThread(HANDLE thread) {
    if (const auto error = Injected(OXEL_CALLER, "ResumeThread")) {
        return Failing(*error, static_cast<DWORD>(-1));
    }
    return g_resumeThread(thread);
}

Original<decltype(SetThreadPriorityBoost)> g_setThreadPriorityBoost;
BOOL WINAPI FaultySetThreadPriorityBoost(HANDLE thread, BOOL disable) {
    if (const auto error = Injected(OXEL_CALLER, "SetThreadPriorityBoost")) {
        return Failing(*error, FALSE);
    }
    return g_setThreadPriorityBoost(thread, disable);
}

Original<decltype(DeleteTimerQueueTimer)> g_deleteTimerQueueTimer;
BOOL WINAPI FaultyDeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completion) {
    if (const auto error = Injected(OXEL_CALLER, "DeleteTimerQueueTimer")) {
        return Failing(*error, FALSE);
    }
    return g_deleteTimerQueueTimer(queue, timer, completion);
}

Original<decltype(QueryPerformanceFrequency)> g_queryPerformanceFrequency;
BOOL WINAPI FaultyQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (const auto error = Injected(OXEL_CALLER, "QueryPerformanceFrequency")) {
        return Failing(*error, FALSE);
    }
    return g_queryPerformanceFrequency(frequency);
}

Original<decltype(VirtualAlloc)> g_virtualAlloc;
LPVOID WINAPI FaultyVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection) {
    if (const auto error = Injected(OXEL_CALLER, "VirtualAlloc")) {
        return Failing(*error, LPVOID{nullptr});
    }
    return g_virtualAlloc(address, size, type, protection);
}

// Processes.

Original<decltype(OpenProcess)> g_openProcess;
HANDLE WINAPI FaultyOpenProcess(DWORD access, BOOL inherit, DWORD id) {
    if (const auto error = Injected(OXEL_CALLER, "OpenProcess")) {
        return Failing(*error, HANDLE{nullptr});
    }
    return g_openProcess(access, inherit, id);
}

Original<decltype(TerminateProcess)> g_terminateProcess;
BOOL WINAPI FaultyTerminateProcess(HANDLE process, UINT exitCode) {
    if (const auto error = Injected(OXEL_CALLER, "TerminateProcess")) {
        return Failing(*error, FALSE);
    }
    return g_terminateProcess(process, exitCode);
}

Original<decltype(CreateToolhelp32Snapshot)> g_createToolhelp32Snapshot;
HANDLE WINAPI FaultyCreateToolhelp32Snapshot(DWORD flags, DWORD id) {
    if (const auto error = Injected(OXEL_CALLER, "CreateToolhelp32Snapshot")) {
        return Failing(*error, INVALID_HANDLE_VALUE);
    }
    return g_createToolhelp32Snapshot(flags, id);
}

Original<decltype(Module32FirstW)> g_module32FirstW;
BOOL WINAPI FaultyModule32FirstW(HANDLE snapshot, LPMODULEENTRY32W entry) {
    if (const auto error = Injected(OXEL_CALLER, "Module32FirstW")) {
        return Failing(*error, FALSE);
    }
    return g_module32FirstW(snapshot, entry);
}

Original<decltype(Toolhelp32ReadProcessMemory)> g_toolhelp32ReadProcessMemory;
BOOL WINAPI FaultyToolhelp32ReadProcessMemory(DWORD id, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* done) {
    if (const auto error = Injected(OXEL_CALLER, "Toolhelp32ReadProcessMemory")) {
        return Failing(*error, FALSE);
    }
    return g_toolhelp32ReadProcessMemory(id, address, buffer, size, done);
}

// The registry, which answers with its error.

Original<decltype(RegOpenKeyExW)> g_regOpenKeyExW;
LSTATUS WINAPI FaultyRegOpenKeyExW(HKEY parent, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY key) {
    if (const auto error = Injected(OXEL_CALLER, "RegOpenKeyExW", Text(subkey))) {
        return static_cast<LSTATUS>(*error);
    }
    return g_regOpenKeyExW(parent, subkey, options, access, key);
}

Original<decltype(RegDeleteKeyW)> g_regDeleteKeyW;
LSTATUS WINAPI FaultyRegDeleteKeyW(HKEY parent, LPCWSTR subkey) {
    if (const auto error = Injected(OXEL_CALLER, "RegDeleteKeyW", Text(subkey))) {
        return static_cast<LSTATUS>(*error);
    }
    return g_regDeleteKeyW(parent, subkey);
}

// Security.

Original<decltype(OpenProcessToken)> g_openProcessToken;
BOOL WINAPI FaultyOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (const auto error = Injected(OXEL_CALLER, "OpenProcessToken")) {
        return Failing(*error, FALSE);
    }
    return g_openProcessToken(process, access, token);
}

Original<decltype(LookupPrivilegeValueW)> g_lookupPrivilegeValueW;
BOOL WINAPI FaultyLookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid) {
    if (const auto error = Injected(OXEL_CALLER, "LookupPrivilegeValueW", Text(name))) {
        return Failing(*error, FALSE);
    }
    return g_lookupPrivilegeValueW(system, name, luid);
}

Original<decltype(AdjustTokenPrivileges)> g_adjustTokenPrivileges;
BOOL WINAPI FaultyAdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD capacity,
                                        PTOKEN_PRIVILEGES previous, PDWORD length) {
    if (const auto error = Injected(OXEL_CALLER, "AdjustTokenPrivileges")) {
        return Failing(*error, FALSE);
    }
    return g_adjustTokenPrivileges(token, disableAll, state, capacity, previous, length);
}

Original<decltype(GetTokenInformation)> g_getTokenInformation;
BOOL WINAPI FaultyGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD capacity,
                                      PDWORD needed) {
    if (const auto error = Injected(OXEL_CALLER, "GetTokenInformation")) {
        return Failing(*error, FALSE);
    }
    return g_getTokenInformation(token, kind, buffer, capacity, needed);
}

Original<decltype(ConvertSidToStringSidW)> g_convertSidToStringSidW;
BOOL WINAPI FaultyConvertSidToStringSidW(PSID sid, LPWSTR* text) {
    if (const auto error = Injected(OXEL_CALLER, "ConvertSidToStringSidW")) {
        return Failing(*error, FALSE);
    }
    return g_convertSidToStringSidW(sid, text);
}

Original<decltype(CryptAcquireContextW)> g_cryptAcquireContextW;
BOOL WINAPI FaultyCryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR name, DWORD type, DWORD flags) {
    if (const auto error = Injected(OXEL_CALLER, "CryptAcquireContextW", Text(name))) {
        return Failing(*error, FALSE);
    }
    return g_cryptAcquireContextW(provider, container, name, type, flags);
}

Original<decltype(CryptCreateHash)> g_cryptCreateHash;
BOOL WINAPI FaultyCryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
    if (const auto error = Injected(OXEL_CALLER, "CryptCreateHash")) {
        return Failing(*error, FALSE);
    }
    return g_cryptCreateHash(provider, algorithm, key, flags, hash);
}

// Random identifiers, which answer with their error.

Original<decltype(UuidCreate)> g_uuidCreate;
RPC_STATUS RPC_ENTRY FaultyUuidCreate(UUID* uuid) {
    if (const auto error = Injected(OXEL_CALLER, "UuidCreate")) {
        return static_cast<RPC_STATUS>(*error);
    }
    return g_uuidCreate(uuid);
}

Original<decltype(UuidToStringA)> g_uuidToStringA;
RPC_STATUS RPC_ENTRY FaultyUuidToStringA(UUID* uuid, RPC_CSTR* text) {
    if (const auto error = Injected(OXEL_CALLER, "UuidToStringA")) {
        return static_cast<RPC_STATUS>(*error);
    }
    return g_uuidToStringA(uuid, text);
}

// What the module finds with GetProcAddress, each time it needs it: the native calls answer with their status.

using QueryInformationProcess = LONG NTAPI(HANDLE, ULONG, PVOID, ULONG, PULONG);
Original<QueryInformationProcess> g_ntQueryInformationProcess;
LONG NTAPI FaultyNtQueryInformationProcess(HANDLE process, ULONG kind, PVOID information, ULONG size, PULONG returned) {
    if (const auto error = Injected(OXEL_CALLER, "NtQueryInformationProcess")) {
        return static_cast<LONG>(*error);
    }
    return g_ntQueryInformationProcess(process, kind, information, size, returned);
}

using SetInformationProcess = LONG NTAPI(HANDLE, ULONG, PVOID, ULONG);
Original<SetInformationProcess> g_ntSetInformationProcess;
LONG NTAPI FaultyNtSetInformationProcess(HANDLE process, ULONG kind, PVOID information, ULONG size) {
    if (const auto error = Injected(OXEL_CALLER, "NtSetInformationProcess")) {
        return static_cast<LONG>(*error);
    }
    return g_ntSetInformationProcess(process, kind, information, size);
}

FARPROC WINAPI FaultyGetProcAddress(HMODULE library, LPCSTR name);

/// A call that a fault can reach, and how.
struct Faultable {
    std::string_view library;
    std::string_view call;
    void* replacement;
    std::atomic<void*>* original;
    std::string_view carrier{};  ///< The patched call that reaches this one, where it is not imported itself.
};

template <class Function>
void* Address(Function* function) {
    return reinterpret_cast<void*>(function);
}

Original<decltype(GetProcAddress)> g_getProcAddress;

// NtCreateFile is not here: the module finds it once, as it loads, and keeps it. Nor is rand_s, which the C runtime's
// static part reaches through a pointer of its own.
Faultable g_faultable[] = {
    {"kernel32.dll", "CreateFileW", Address(&FaultyCreateFileW), &g_createFileW.address},
    {"kernel32.dll", "ReadFile", Address(&FaultyReadFile), &g_readFile.address},
    {"kernel32.dll", "WriteFile", Address(&FaultyWriteFile), &g_writeFile.address},
    {"kernel32.dll", "SetFilePointerEx", Address(&FaultySetFilePointerEx), &g_setFilePointerEx.address},
    {"kernel32.dll", "GetFileSizeEx", Address(&FaultyGetFileSizeEx), &g_getFileSizeEx.address},
    {"kernel32.dll", "DeleteFileW", Address(&FaultyDeleteFileW), &g_deleteFileW.address},
    {"kernel32.dll", "CopyFileW", Address(&FaultyCopyFileW), &g_copyFileW.address},
    {"kernel32.dll", "FindFirstFileW", Address(&FaultyFindFirstFileW), &g_findFirstFileW.address},
    {"kernel32.dll", "GetVolumePathNameW", Address(&FaultyGetVolumePathNameW), &g_getVolumePathNameW.address},
    {"kernel32.dll", "GetModuleFileNameW", Address(&FaultyGetModuleFileNameW), &g_getModuleFileNameW.address},
    {"kernel32.dll", "DeviceIoControl", Address(&FaultyDeviceIoControl), &g_deviceIoControl.address},
    {"kernel32.dll", "MultiByteToWideChar", Address(&FaultyMultiByteToWideChar), &g_multiByteToWideChar.address},
    {"kernel32.dll", "WideCharToMultiByte", Address(&FaultyWideCharToMultiByte), &g_wideCharToMultiByte.address},
    {"kernel32.dll", "ExpandEnvironmentStringsW", Address(&FaultyExpandEnvironmentStringsW),
     &g_expandEnvironmentStringsW.address},
    {"kernel32.dll", "CreateEventA", Address(&FaultyCreateEventA), &g_createEventA.address},
    {"kernel32.dll", "CreateThread", Address(&FaultyCreateThread), &g_createThread.address},
    {"kernel32.dll", "ResumeThread", Address(&FaultyResumeThread), &g_resumeThread.address},
    {"kernel32.dll", "SetThreadPriorityBoost", Address(&FaultySetThreadPriorityBoost),
     &g_setThreadPriorityBoost.address},
    {"kernel32.dll", "DeleteTimerQueueTimer", Address(&FaultyDeleteTimerQueueTimer), &g_deleteTimerQueueTimer.address},
    {"kernel32.dll", "QueryPerformanceFrequency", Address(&FaultyQueryPerformanceFrequency),
     &g_queryPerformanceFrequency.address},
    {"kernel32.dll", "VirtualAlloc", Address(&FaultyVirtualAlloc), &g_virtualAlloc.address},
    {"kernel32.dll", "OpenProcess", Address(&FaultyOpenProcess), &g_openProcess.address},
    {"kernel32.dll", "TerminateProcess", Address(&FaultyTerminateProcess), &g_terminateProcess.address},
    {"kernel32.dll", "CreateToolhelp32Snapshot", Address(&FaultyCreateToolhelp32Snapshot),
     &g_createToolhelp32Snapshot.address},
    {"kernel32.dll", "Module32FirstW", Address(&FaultyModule32FirstW), &g_module32FirstW.address},
    {"kernel32.dll", "Toolhelp32ReadProcessMemory", Address(&FaultyToolhelp32ReadProcessMemory),
     &g_toolhelp32ReadProcessMemory.address},
    {"kernel32.dll", "GetProcAddress", Address(&FaultyGetProcAddress), &g_getProcAddress.address},
    {"advapi32.dll", "RegOpenKeyExW", Address(&FaultyRegOpenKeyExW), &g_regOpenKeyExW.address},
    {"advapi32.dll", "RegDeleteKeyW", Address(&FaultyRegDeleteKeyW), &g_regDeleteKeyW.address},
    {"advapi32.dll", "OpenProcessToken", Address(&FaultyOpenProcessToken), &g_openProcessToken.address},
    {"advapi32.dll", "LookupPrivilegeValueW", Address(&FaultyLookupPrivilegeValueW), &g_lookupPrivilegeValueW.address},
    {"advapi32.dll", "AdjustTokenPrivileges", Address(&FaultyAdjustTokenPrivileges), &g_adjustTokenPrivileges.address},
    {"advapi32.dll", "GetTokenInformation", Address(&FaultyGetTokenInformation), &g_getTokenInformation.address},
    {"advapi32.dll", "ConvertSidToStringSidW", Address(&FaultyConvertSidToStringSidW),
     &g_convertSidToStringSidW.address},
    {"advapi32.dll", "CryptAcquireContextW", Address(&FaultyCryptAcquireContextW), &g_cryptAcquireContextW.address},
    {"advapi32.dll", "CryptCreateHash", Address(&FaultyCryptCreateHash), &g_cryptCreateHash.address},
    {"rpcrt4.dll", "UuidCreate", Address(&FaultyUuidCreate), &g_uuidCreate.address},
    {"rpcrt4.dll", "UuidToStringA", Address(&FaultyUuidToStringA), &g_uuidToStringA.address},
    {"ntdll.dll", "NtQueryInformationProcess", Address(&FaultyNtQueryInformationProcess),
     &g_ntQueryInformationProcess.address, "GetProcAddress"},
    {"ntdll.dll", "NtSetInformationProcess", Address(&FaultyNtSetInformationProcess),
     &g_ntSetInformationProcess.address, "GetProcAddress"},
    {"", "OpenDespiteSharing", nullptr, nullptr, "CreateFileW"},
};

/// The patches of the calls that a fault lives on, one for each call however many faults it has.
struct Patched {
    std::optional<oxel::test::ImportPatch> patch;
    std::size_t users = 0;
};

oxel::test::SlimLock g_patchesMutex;  // Guards the patches; taken before the faults' lock, never after.
Patched g_patched[std::size(g_faultable)];

std::size_t IndexOf(std::string_view call) {
    for (std::size_t index = 0; index < std::size(g_faultable); ++index) {
        if (g_faultable[index].call == call) {
            return index;
        }
    }
    throw std::invalid_argument("No fault can be injected into " + std::string(call) +
                                " on Windows: the test support has no stand-in for it");
}

void Acquire(std::size_t index);
void Release(std::size_t index);

void Patch(std::size_t index) {
    const Faultable& call = g_faultable[index];
    if (call.carrier.empty()) {
        g_patched[index].patch.emplace(call.library, call.call, call.replacement);
        *call.original = g_patched[index].patch->Original();
        return;
    }
    if (call.carrier != "GetProcAddress") {
        Acquire(IndexOf(call.carrier));
        return;
    }
    const std::wstring library(call.library.begin(), call.library.end());
    const std::string name(call.call);
    // Once patched, GetProcAddress stays where its original was found, so this never meets a fault.
    const HMODULE module = GetModuleHandleW(library.c_str());
    auto* const found = reinterpret_cast<void*>(g_getProcAddress.address ? g_getProcAddress(module, name.c_str())
                                                                         : GetProcAddress(module, name.c_str()));
    if (!found) {
        throw std::runtime_error(name + " is not in " + std::string(call.library));
    }
    *call.original = found;
    Acquire(IndexOf(call.carrier));
}

void Acquire(std::size_t index) {
    Patched& patched = g_patched[index];
    if (patched.users == 0) {
        Patch(index);
    }
    ++patched.users;
}

void Release(std::size_t index) {
    Patched& patched = g_patched[index];
    if (--patched.users > 0) {
        return;
    }
    if (!g_faultable[index].carrier.empty()) {
        Release(IndexOf(g_faultable[index].carrier));
    } else {
        patched.patch.reset();
    }
}

FARPROC WINAPI FaultyGetProcAddress(HMODULE library, LPCSTR name) {
    const bool named = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    if (named) {
        if (const auto error = Injected(OXEL_CALLER, "GetProcAddress", Widened(name))) {
            return Failing(*error, FARPROC{nullptr});
        }
    }
    const FARPROC found = g_getProcAddress(library, name);
    if (!found || !named) {
        return found;
    }
    const std::scoped_lock lock(g_patchesMutex);
    for (std::size_t index = 0; index < std::size(g_faultable); ++index) {
        const Faultable& call = g_faultable[index];
        if (call.carrier == "GetProcAddress" && g_patched[index].users > 0 && call.call == name &&
            *call.original == reinterpret_cast<void*>(found)) {
            return reinterpret_cast<FARPROC>(call.replacement);
        }
    }
    return found;
}

}  // namespace

ScopedFault::ScopedFault(std::string call, DWORD error, FaultFilter filter)
    : m_call(std::move(call)), m_error(error), m_filter(std::move(filter)) {
    oxel::test::LoadProgramSymbols();  // Before the fault, which could make the reading fail.
    {
        const std::scoped_lock lock(g_patchesMutex);
        Acquire(IndexOf(m_call));
    }
    const std::scoped_lock lock(g_faultsMutex);
    g_faults.push_back(this);
}

ScopedFault::~ScopedFault() {
    {
        const std::scoped_lock lock(g_faultsMutex);
        std::erase(g_faults, this);
    }
    const std::scoped_lock lock(g_patchesMutex);
    Release(IndexOf(m_call));
}

std::size_t ScopedFault::Hits() const {
    const std::scoped_lock lock(g_faultsMutex);
    return m_hits;
}

}  // namespace oxel::standin
