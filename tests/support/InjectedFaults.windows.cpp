// The injected faults of the Linux stand-in of Windows, for a test built for Windows: while a fault on a call lives,
// the test program's imports of that call go to a replacement here that fails as the stand-in's call would, or calls
// on to Windows. Only calls of the program's own code count; the libraries linked in with it (the thread library, the
// standard library, the test framework) call Windows where over the stand-in they would not, and go straight on.
#include <windows.h>

#include <ntstatus.h>
#include <rpc.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <wincrypt.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "standin/siblings/FileDriver.h"
#include "standin/windows/Faults.h"
#include "standin/windows/JournalControls.h"
#include "standin/windows/NativeErrors.h"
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
    return ScopedFault::FirstToFail(g_faults, call, subject);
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

template <std::size_t Index, class... Arguments>
auto Argument(Arguments... arguments) {
    return std::get<Index>(std::tuple(arguments...));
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

// What a fault's filter looks at, taken from the call's arguments: nothing, a wide or narrow text (a path, a key, a
// name), or the path of a file handle.

struct NoSubject {
    static WTextView Of(auto... /*arguments*/) { return {}; }
};

template <std::size_t Index>
struct TextAt {
    static WTextView Of(auto... arguments) { return Text(Argument<Index>(arguments...)); }
};

template <std::size_t Index>
struct NarrowTextAt {
    static WText Of(auto... arguments) { return Widened(Argument<Index>(arguments...)); }
};

template <std::size_t Index>
struct PathOfFileAt {
    static WText Of(auto... arguments) { return PathOf(Argument<Index>(arguments...)); }
};

// How a call fails. One that reports through the last error sets it and returns its failure value; the registry, the
// RPC runtime and the native calls return the error itself.

struct FailsWithZero {  ///< FALSE, a null handle or pointer, or no length.
    template <class Result>
    static Result Fail(DWORD error, auto... /*arguments*/) {
        SetLastError(error);
        return Result{};
    }
};

struct FailsWithInvalidHandle {
    template <class Result>
    static Result Fail(DWORD error, auto... /*arguments*/) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
};

struct FailsWithMinusOne {
    template <class Result>
    static Result Fail(DWORD error, auto... /*arguments*/) {
        SetLastError(error);
        return static_cast<Result>(-1);
    }
};

/// FALSE, and the count of what was done, the argument at `Index`, is zero.
template <std::size_t Index>
struct FailsWithNothingDone {
    template <class Result>
    static Result Fail(DWORD error, auto... arguments) {
        if (DWORD* const done = Argument<Index>(arguments...)) {
            *done = 0;
        }
        SetLastError(error);
        return FALSE;
    }
};

struct ReturnsTheError {
    template <class Result>
    static Result Fail(DWORD error, auto... /*arguments*/) {
        return static_cast<Result>(error);
    }
};

/// A call's name, as a template argument.
template <std::size_t Size>
struct CallName {
    constexpr CallName(const char (&name)[Size]) { std::copy_n(name, Size, text); }
    char text[Size]{};
};

/// The replacement of a call whose fault leaves no other trace: while a fault of the program's own calls lives, it
/// fails as `Failure` says, before Windows is called; otherwise it calls on.
template <CallName Name, class Function, class Subject, class Failure>
struct Replacement;

template <CallName Name, class Result, class... Arguments, class Subject, class Failure>
struct Replacement<Name, Result(Arguments...), Subject, Failure> {
    static Result WINAPI Call(Arguments... arguments) {
        if (const auto error = Injected(__builtin_return_address(0), Name.text, Subject::Of(arguments...))) {
            return Failure::template Fail<Result>(*error, arguments...);
        }
        return original(arguments...);
    }

    static inline Original<Result(Arguments...)> original;
};

// The calls whose replacements have more to do, by hand.

Original<decltype(CreateFileW)> g_createFileW;
HANDLE WINAPI FaultyCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    const void* caller = __builtin_return_address(0);
    // Over the stand-in the raw file access's open despite sharing is a call of its own, with faults of its own.
    const bool despiteSharing =
        oxel::test::FunctionContaining(caller) == reinterpret_cast<const void*>(&OpenDespiteSharing);
    if (const auto error = Injected(caller, despiteSharing ? "OpenDespiteSharing" : "CreateFileW", Text(path))) {
        return FailsWithInvalidHandle::Fail<HANDLE>(*error);
    }
    return g_createFileW(path, access, share, security, disposition, flags, model);
}

/// What a device control's faults look at: the path of the file, or the drive of the volume (`C:`), as over the
/// stand-in.
WText SubjectOfDevice(HANDLE device) {
    WText path = PathOf(device);
    if (!path.empty()) {
        return path;
    }
    DWORD serial = 0;
    if (!GetVolumeInformationByHandleW(device, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return {};
    }
    const DWORD drives = GetLogicalDrives();
    for (WCHAR letter = TEXT('A'); letter <= TEXT('Z'); ++letter) {
        const WCHAR root[] = {letter, TEXT(':'), TEXT('\\'), TEXT('\0')};
        DWORD driveSerial = 0;
        if ((drives & (1U << (letter - TEXT('A')))) != 0 &&
            GetVolumeInformationW(root, nullptr, 0, &driveSerial, nullptr, nullptr, nullptr, 0) &&
            driveSerial == serial) {
            return {letter, TEXT(':')};
        }
    }
    return {};
}

/// The name by which a fault reaches one control alone, as over the stand-in.
std::optional<const char*> ControlName(DWORD code) {
    return code == FSCTL_GET_RETRIEVAL_POINTERS ? "FSCTL_GET_RETRIEVAL_POINTERS" : JournalControlName(code);
}

Original<decltype(DeviceIoControl)> g_deviceIoControl;
// Over the stand-in a control that it serves meets first the faults named after it, on the file or volume, and then
// those of DeviceIoControl.
BOOL WINAPI FaultyDeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                                  DWORD* returned, OVERLAPPED* overlapped) {
    const void* caller = __builtin_return_address(0);
    std::optional<DWORD> error;
    if (const std::optional<const char*> control = ControlName(code)) {
        error = Injected(caller, *control, SubjectOfDevice(device));
    }
    if (!error) {
        error = Injected(caller, "DeviceIoControl");
    }
    if (error) {
        return FailsWithNothingDone<6>::Fail<BOOL>(*error, device, code, in, inSize, out, outSize, returned,
                                                   overlapped);
    }
    return g_deviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
}

using CreateNativeFile = NTSTATUS NTAPI(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*, LARGE_INTEGER*,
                                        ULONG, ULONG, ULONG, ULONG, void*, ULONG);
Original<CreateNativeFile> g_ntCreateFile;
// As over the stand-in a fault names a Windows error, and one whose status is a success, as that of an oplock being
// broken, comes with the file opened.
NTSTATUS NTAPI FaultyNtCreateFile(HANDLE* file, ACCESS_MASK access, OBJECT_ATTRIBUTES* object, IO_STATUS_BLOCK* outcome,
                                  LARGE_INTEGER* size, ULONG attributes, ULONG share, ULONG disposition, ULONG options,
                                  void* extended, ULONG extendedSize) {
    const UNICODE_STRING* name = object != nullptr ? object->ObjectName : nullptr;
    const WTextView path = name != nullptr ? WTextView(name->Buffer, name->Length / sizeof(WCHAR)) : WTextView();
    const auto error = Injected(__builtin_return_address(0), "NtCreateFile", path);
    const auto open = [&] {
        return g_ntCreateFile(file, access, object, outcome, size, attributes, share, disposition, options, extended,
                              extendedSize);
    };
    if (!error) {
        return open();
    }
    const NTSTATUS status = NativeStatusOf(*error);
    if (status >= 0) {
        if (const NTSTATUS opened = open(); opened < 0) {
            return opened;
        }
    }
    outcome->Status = status;
    outcome->Information = 0;
    return status;
}

FARPROC WINAPI FaultyGetProcAddress(HMODULE library, LPCSTR name);

/// A call that a fault can reach, and how.
struct Faultable {
    std::string_view library;
    std::string_view call;
    void* replacement;
    std::atomic<void*>* original;
    std::string_view carrier{};  ///< The patched call that reaches this one, where it is not imported itself.
    /// Finds, set, the program's own pointer to the call, where the program calls it through that.
    void** (*pointer)() = nullptr;
};

template <class Function>
void* Address(Function* function) {
    return reinterpret_cast<void*>(function);
}

/// A call with a `Replacement`, named for its library's imports.
template <CallName Name, class Function, class Subject = NoSubject, class Failure = FailsWithZero>
Faultable Replaced(std::string_view library, std::string_view carrier = {}) {
    using Replacing = Replacement<Name, Function, Subject, Failure>;
    return {library, Name.text, Address(&Replacing::Call), &Replacing::original.address, carrier};
}

/// A call that the program reaches through a pointer of its own, which `pointer` finds.
template <CallName Name, class Function, class Subject = NoSubject, class Failure = FailsWithZero>
Faultable ThroughPointer(void** (*pointer)()) {
    Faultable call = Replaced<Name, Function, Subject, Failure>({});
    call.pointer = pointer;
    return call;
}

// The C runtime's static part calls rand_s through this pointer, which the first call sets to the system's function.
extern "C" errno_t(__cdecl* __imp_rand_s)(unsigned int*);  // NOLINT(bugprone-reserved-identifier)

void** RandomValuePointer() {
    unsigned int ignored = 0;
    std::ignore = __imp_rand_s(&ignored);
    return reinterpret_cast<void**>(&__imp_rand_s);
}

// A call's name and its type, which must agree.
#define OXEL_CALL(call) #call, decltype(call)

Original<decltype(GetProcAddress)> g_getProcAddress;

constexpr std::string_view KERNEL32 = "kernel32.dll";
constexpr std::string_view ADVAPI32 = "advapi32.dll";
constexpr std::string_view RPCRT4 = "rpcrt4.dll";

// What the module finds with GetProcAddress, each time it needs it, and so reaches through it.
using QueryInformationProcess = LONG NTAPI(HANDLE, ULONG, PVOID, ULONG, PULONG);
using SetInformationProcess = LONG NTAPI(HANDLE, ULONG, PVOID, ULONG);

Faultable g_faultable[] = {
    // Files.
    {KERNEL32, "CreateFileW", Address(&FaultyCreateFileW), &g_createFileW.address},
    Replaced<OXEL_CALL(ReadFile), PathOfFileAt<0>, FailsWithNothingDone<3>>(KERNEL32),
    Replaced<OXEL_CALL(WriteFile), PathOfFileAt<0>, FailsWithNothingDone<3>>(KERNEL32),
    Replaced<OXEL_CALL(SetFilePointerEx), PathOfFileAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(GetFileSizeEx), PathOfFileAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(DeleteFileW), TextAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(CopyFileW), TextAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(MoveFileExW), TextAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(FindFirstFileW), TextAt<0>, FailsWithInvalidHandle>(KERNEL32),
    Replaced<OXEL_CALL(GetVolumePathNameW), TextAt<0>>(KERNEL32),
    Replaced<OXEL_CALL(GetModuleFileNameW)>(KERNEL32),
    {KERNEL32, "DeviceIoControl", Address(&FaultyDeviceIoControl), &g_deviceIoControl.address},
    // Text and the environment.
    Replaced<OXEL_CALL(MultiByteToWideChar)>(KERNEL32),
    Replaced<OXEL_CALL(WideCharToMultiByte)>(KERNEL32),
    Replaced<OXEL_CALL(ExpandEnvironmentStringsW), TextAt<0>>(KERNEL32),
    // Threads, events, timers and memory.
    Replaced<OXEL_CALL(CreateEventA), NarrowTextAt<3>>(KERNEL32),
    Replaced<OXEL_CALL(CreateThread)>(KERNEL32),
    Replaced<OXEL_CALL(ResumeThread), NoSubject, FailsWithMinusOne>(KERNEL32),
    Replaced<OXEL_CALL(SetThreadPriorityBoost)>(KERNEL32),
    Replaced<OXEL_CALL(DeleteTimerQueueTimer)>(KERNEL32),
    Replaced<OXEL_CALL(QueryPerformanceFrequency)>(KERNEL32),
    Replaced<OXEL_CALL(VirtualAlloc)>(KERNEL32),
    // Processes.
    Replaced<OXEL_CALL(OpenProcess)>(KERNEL32),
    Replaced<OXEL_CALL(TerminateProcess)>(KERNEL32),
    Replaced<OXEL_CALL(CreateToolhelp32Snapshot), NoSubject, FailsWithInvalidHandle>(KERNEL32),
    Replaced<OXEL_CALL(Module32FirstW)>(KERNEL32),
    Replaced<OXEL_CALL(Toolhelp32ReadProcessMemory)>(KERNEL32),
    {KERNEL32, "GetProcAddress", Address(&FaultyGetProcAddress), &g_getProcAddress.address},
    // The registry.
    Replaced<OXEL_CALL(RegOpenKeyExW), TextAt<1>, ReturnsTheError>(ADVAPI32),
    Replaced<OXEL_CALL(RegDeleteKeyW), TextAt<1>, ReturnsTheError>(ADVAPI32),
    // Security.
    Replaced<OXEL_CALL(OpenProcessToken)>(ADVAPI32),
    Replaced<OXEL_CALL(LookupPrivilegeValueW), TextAt<1>>(ADVAPI32),
    Replaced<OXEL_CALL(AdjustTokenPrivileges)>(ADVAPI32),
    Replaced<OXEL_CALL(GetTokenInformation)>(ADVAPI32),
    Replaced<OXEL_CALL(ConvertSidToStringSidW)>(ADVAPI32),
    Replaced<OXEL_CALL(CryptAcquireContextW), TextAt<2>>(ADVAPI32),
    Replaced<OXEL_CALL(CryptCreateHash)>(ADVAPI32),
    // Random identifiers.
    Replaced<OXEL_CALL(UuidCreate), NoSubject, ReturnsTheError>(RPCRT4),
    Replaced<OXEL_CALL(UuidToStringA), NoSubject, ReturnsTheError>(RPCRT4),
    ThroughPointer<"rand_s", errno_t(unsigned int*), NoSubject, ReturnsTheError>(RandomValuePointer),
    // The native calls, which the module finds by name.
    Replaced<"NtQueryInformationProcess", QueryInformationProcess, NoSubject, ReturnsTheError>("ntdll.dll",
                                                                                               "GetProcAddress"),
    Replaced<"NtSetInformationProcess", SetInformationProcess, NoSubject, ReturnsTheError>("ntdll.dll",
                                                                                           "GetProcAddress"),
    // The module finds it as it loads, and keeps it: a fault reaches it once the module has looked it up again.
    {"ntdll.dll", "NtCreateFile", Address(&FaultyNtCreateFile), &g_ntCreateFile.address, "GetProcAddress"},
    {"", "OpenDespiteSharing", nullptr, nullptr, "CreateFileW"},
    {"", "FSCTL_CREATE_USN_JOURNAL", nullptr, nullptr, "DeviceIoControl"},
    {"", "FSCTL_DELETE_USN_JOURNAL", nullptr, nullptr, "DeviceIoControl"},
    {"", "FSCTL_QUERY_USN_JOURNAL", nullptr, nullptr, "DeviceIoControl"},
    {"", "FSCTL_READ_USN_JOURNAL", nullptr, nullptr, "DeviceIoControl"},
    {"", "FSCTL_GET_RETRIEVAL_POINTERS", nullptr, nullptr, "DeviceIoControl"},
};

#undef OXEL_CALL

/// The patches of the calls that a fault lives on, one for each call however many faults it has.
struct Patched {
    std::optional<oxel::test::ImportPatch> patch;
    void** pointer = nullptr;  ///< The program's own pointer, where the call goes through one.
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
    if (call.pointer != nullptr) {
        void** const pointer = call.pointer();
        *call.original = *pointer;
        std::atomic_ref(*pointer).store(call.replacement);
        g_patched[index].pointer = pointer;
        return;
    }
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
    if (patched.pointer != nullptr) {
        std::atomic_ref(*patched.pointer).store(g_faultable[index].original->load());
        patched.pointer = nullptr;
    } else if (!g_faultable[index].carrier.empty()) {
        Release(IndexOf(g_faultable[index].carrier));
    } else {
        patched.patch.reset();
    }
}

FARPROC WINAPI FaultyGetProcAddress(HMODULE library, LPCSTR name) {
    const bool named = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    if (named) {
        if (const auto error = Injected(__builtin_return_address(0), "GetProcAddress", Widened(name))) {
            return FailsWithZero::Fail<FARPROC>(*error);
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
