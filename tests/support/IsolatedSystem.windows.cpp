#include "support/IsolatedSystem.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <pthread.h>
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/WString.h"
#include "standin/portable/RegistryRedirect.h"
#include "standin/portable/Text.h"
#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// Below HKEY_CURRENT_USER, which stays the user's own while a test's keys are in place.
const WCHAR* const TESTS_KEY = TEXT("Software\\OXEL tests");

/// A handle of this process, and the rights that it gives.
struct OpenHandle {
    ULONG_PTR value;
    ACCESS_MASK access;
};

/// After the last handle, how many values without one end the search.
constexpr ULONG_PTR VALUES_PAST_THE_LAST = 1024;

// GetProcessHandleCount would say how many in one call, but Wine 8 answers it with zero; and Wine's server may crash
// while it lists the whole system's handles, when processes start and end meanwhile. So each value is asked for: the
// system gives out the lowest free one, a multiple of four. In ascending order.
std::vector<OpenHandle> OwnHandles() {
    std::vector<OpenHandle> handles;
    for (ULONG_PTR value = 4, last = 0; value <= last + 4 * VALUES_PAST_THE_LAST; value += 4) {
        PUBLIC_OBJECT_BASIC_INFORMATION basic{};
        if (NT_SUCCESS(NtQueryObject(reinterpret_cast<HANDLE>(value), ObjectBasicInformation, &basic, sizeof basic,
                                     nullptr))) {
            handles.push_back({value, basic.GrantedAccess});
            last = value;
        }
    }
    return handles;
}

WStringView AsText(const UNICODE_STRING& text) {
    return {text.Buffer, text.Length / sizeof(WCHAR)};
}

/// The name of the handle's type, such as Event or Key.
std::string TypeName(const OpenHandle& handle) {
    alignas(8) std::array<std::byte, 1024> buffer{};
    ULONG needed = 0;
    if (!NT_SUCCESS(NtQueryObject(reinterpret_cast<HANDLE>(handle.value), ObjectTypeInformation, buffer.data(),
                                  buffer.size(), &needed))) {
        return "?";
    }
    return portable::ToUtf8(AsText(reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer.data())->TypeName));
}

/// Whether the handle is the one that a module's runtime keeps of the test's thread.
bool IsTheRuntimesOwnOfThisThread(const OpenHandle& handle) {
    return handle.access == THREAD_ALL_ACCESS && TypeName(handle) == "Thread" &&
           GetThreadId(reinterpret_cast<HANDLE>(handle.value)) == GetCurrentThreadId();
}

/// A function of the code, from the image's table of functions.
struct FunctionAt {
    DWORD64 begin = 0;
    DWORD length = 0;
    const BYTE* unwind = nullptr;  ///< Its unwind information: a header of four bytes, then two bytes a code.

    static std::optional<FunctionAt> Of(DWORD64 address) {
        DWORD64 base = 0;
        const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(address, &base, nullptr);
        if (function == nullptr) {
            return std::nullopt;
        }
        return FunctionAt{base + function->BeginAddress, function->EndAddress - function->BeginAddress,
                          reinterpret_cast<const BYTE*>(base + function->UnwindData)};
    }

    /// Whether it is the same function of a library as `other`, linked into another module: the code has the same
    /// length and unwinds alike.
    [[nodiscard]] bool IsACopyOf(const FunctionAt& other) const {
        constexpr std::size_t HEADER = 4;
        constexpr std::size_t CODES = 2;  ///< Its count of codes.
        return length == other.length &&
               std::equal(unwind, unwind + HEADER + 2 * std::size_t{unwind[CODES]}, other.unwind,
                          other.unwind + HEADER + 2 * std::size_t{other.unwind[CODES]});
    }
};

/// The events that the threads' runtimes make for their mutexes, by handle value. A runtime gives a mutex an event the
/// first time that a thread waits for it, and keeps it while the mutex lives: for its own lock over its threads, taken
/// by each join, until the process ends. So when two threads first met in a lock that outlives the test, the test
/// seemed to leave an event open. The program and each DLL of its own folder (the module, the kit's libraries) link a
/// runtime of their own, whose events are made through their own imports. What the module itself opens is not made
/// there. A value that the system gives to another event afterwards is that event's.
class RuntimeLockEvents {
public:
    static void Start() {
        g_lock = FunctionAt::Of(reinterpret_cast<DWORD64>(&pthread_mutex_lock));
        g_systemCreateA = reinterpret_cast<decltype(&CreateEventA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(TEXT("kernel32.dll")), "CreateEventA")));
        g_systemCreateW = reinterpret_cast<decltype(&CreateEventW)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(TEXT("kernel32.dll")), "CreateEventW")));
        const HMODULE program = GetModuleHandleW(nullptr);
        g_createA = PatchIfImported(program, "CreateEventA", &CreateA);
        g_createW = PatchIfImported(program, "CreateEventW", &CreateW);
        g_loadLibrary = PatchIfImported(program, "LoadLibraryExW", &LoadLibrary);
        NoteTheProgramsLibraries();
    }

    static bool Holds(const OpenHandle& handle) {
        AcquireSRWLockShared(&g_valuesLock);
        const bool held = g_values->contains(handle.value);
        ReleaseSRWLockShared(&g_valuesLock);
        return held && TypeName(handle) == "Event";
    }

private:
    /// Never taken away: the runtime's threads may make events while the process exits.
    template <class Function>
    static TypedImportPatch<Function>* PatchIfImported(HMODULE module, const char* name, Function* replacement) {
        try {
            return std::make_unique<TypedImportPatch<Function>>(module, "kernel32.dll", name, replacement).release();
        } catch (const std::runtime_error&) {
            return nullptr;  // A module that does not import it makes no event through it.
        }
    }

    static WString FolderOf(HMODULE module) {
        std::array<WCHAR, MAX_PATH> path{};
        const DWORD length = GetModuleFileNameW(module, path.data(), path.size());
        return length - 1 < path.size() - 1 ? std::filesystem::path(path.data()).parent_path().wstring() : WString();
    }

    /// Follows the events of each DLL of the program's folder that is loaded and not yet followed.
    static void NoteTheProgramsLibraries() {
        std::array<HMODULE, 512> modules{};
        DWORD bytes = 0;
        if (!EnumProcessModules(GetCurrentProcess(), modules.data(), sizeof modules, &bytes)) {
            return;
        }
        const HMODULE program = GetModuleHandleW(nullptr);
        const WString folder = FolderOf(program);
        AcquireSRWLockExclusive(&g_followingLock);
        for (const HMODULE module :
             std::span(modules).first(std::min<std::size_t>(bytes / sizeof(HMODULE), modules.size()))) {
            if (module != program && !g_following->contains(module) &&
                lstrcmpiW(FolderOf(module).c_str(), folder.c_str()) == 0) {
                g_following->insert(module);
                PatchIfImported(module, "CreateEventA", &LibraryCreateA);
                PatchIfImported(module, "CreateEventW", &LibraryCreateW);
            }
        }
        ReleaseSRWLockExclusive(&g_followingLock);
    }

    static HANDLE WINAPI CreateA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signaled, LPCSTR name) {
        return Noted(g_createA->Original()(attributes, manualReset, signaled, name));
    }

    static HANDLE WINAPI CreateW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signaled, LPCWSTR name) {
        return Noted(g_createW->Original()(attributes, manualReset, signaled, name));
    }

    static HANDLE WINAPI LibraryCreateA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signaled,
                                        LPCSTR name) {
        return Noted(g_systemCreateA(attributes, manualReset, signaled, name));
    }

    static HANDLE WINAPI LibraryCreateW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signaled,
                                        LPCWSTR name) {
        return Noted(g_systemCreateW(attributes, manualReset, signaled, name));
    }

    /// A test may load the module itself.
    static HMODULE WINAPI LoadLibrary(LPCWSTR name, HANDLE file, DWORD flags) {
        const HMODULE module = g_loadLibrary->Original()(name, file, flags);
        if (module != nullptr) {
            NoteTheProgramsLibraries();
        }
        return module;
    }

    // Not inlined, so that the frames above it are those of the caller of CreateEvent.
    [[gnu::noinline]] static HANDLE Noted(HANDLE event) {
        if (event == nullptr) {
            return event;
        }
        const bool forAMutex = CalledByTheMutexLock();
        AcquireSRWLockExclusive(&g_valuesLock);  // A std::mutex here would call back into this.
        if (forAMutex) {
            g_values->insert(reinterpret_cast<ULONG_PTR>(event));
        } else {
            g_values->erase(reinterpret_cast<ULONG_PTR>(event));
        }
        ReleaseSRWLockExclusive(&g_valuesLock);
        return event;
    }

    /// Whether one of the few frames above CreateEvent is a runtime's pthread_mutex_lock: the program's, or a DLL's
    /// copy of it.
    [[gnu::noinline]] static bool CalledByTheMutexLock() {
        std::array<void*, 6> frames{};
        const USHORT count = RtlCaptureStackBackTrace(0, frames.size(), frames.data(), nullptr);
        for (USHORT index = 0; index < count && g_lock; ++index) {
            const std::optional<FunctionAt> function = FunctionAt::Of(reinterpret_cast<DWORD64>(frames[index]));
            if (function && (function->begin == g_lock->begin || function->IsACopyOf(*g_lock))) {
                return true;
            }
        }
        return false;
    }

    static inline std::optional<FunctionAt> g_lock;  ///< The program's pthread_mutex_lock.
    static inline decltype(&CreateEventA) g_systemCreateA = nullptr;
    static inline decltype(&CreateEventW) g_systemCreateW = nullptr;
    static inline TypedImportPatch<decltype(CreateEventA)>* g_createA = nullptr;
    static inline TypedImportPatch<decltype(CreateEventW)>* g_createW = nullptr;
    static inline TypedImportPatch<decltype(LoadLibraryExW)>* g_loadLibrary = nullptr;
    static inline SRWLOCK g_valuesLock = SRWLOCK_INIT;
    static inline std::set<ULONG_PTR>* const g_values = std::make_unique<std::set<ULONG_PTR>>().release();
    static inline SRWLOCK g_followingLock = SRWLOCK_INIT;
    static inline std::set<HMODULE>* const g_following = std::make_unique<std::set<HMODULE>>().release();
};

/// The handles of `now` that were not open at the start, less what the threads' runtime keeps. Each module has a
/// runtime of its own. For each thread that it serves it keeps a handle of the thread, with all rights, and an event,
/// until the thread ends: for the test's thread, until the process does. When a thread first uses the module's
/// thread-local data, it also makes, once, the two semaphores of the lock over its threads' keys. So the first use of
/// a module's runtime on the test's thread makes up to four handles that stay.
std::vector<OpenHandle> OpenedSince(const std::vector<OpenHandle>& now, const std::vector<OpenHandle>& atStart) {
    std::vector<OpenHandle> opened;
    std::ranges::set_difference(now, atStart, std::back_inserter(opened), {}, &OpenHandle::value, &OpenHandle::value);
    const std::ptrdiff_t runtimes = std::ranges::count_if(now, IsTheRuntimesOwnOfThisThread);
    const std::ptrdiff_t newRuntimes = std::erase_if(opened, IsTheRuntimesOwnOfThisThread);
    std::erase_if(opened, &RuntimeLockEvents::Holds);
    for (const auto& [type, most] : {std::pair{"Event", newRuntimes}, std::pair{"Semaphore", 2 * runtimes}}) {
        std::ptrdiff_t left = most;
        std::erase_if(opened,
                      [&](const OpenHandle& handle) { return left > 0 && TypeName(handle) == type && left-- > 0; });
    }
    return opened;
}

/// The thread's id, whether it still runs, and the file of the code where it started.
std::string DescribeThread(HANDLE thread) {
    DWORD exitCode = 0;
    std::string description =
        ' ' + std::to_string(GetThreadId(thread)) +
        (GetExitCodeThread(thread, &exitCode) && exitCode == STILL_ACTIVE ? ", running" : ", ended");
    void* start = nullptr;
    HMODULE module = nullptr;
    std::array<WCHAR, MAX_PATH> path{};
    if (NT_SUCCESS(NtQueryInformationThread(thread, static_cast<THREADINFOCLASS>(ThreadQuerySetWin32StartAddress),
                                            &start, sizeof start, nullptr)) &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(start), &module) &&
        GetModuleFileNameW(module, path.data(), path.size()) - 1 < path.size() - 1) {
        std::array<char, 20> offset{};
        std::to_chars(offset.data(), offset.data() + offset.size(),
                      reinterpret_cast<std::uintptr_t>(start) - reinterpret_cast<std::uintptr_t>(module), 16);
        description +=
            ", started in " + std::filesystem::path(path.data()).filename().string() + " at +0x" + offset.data();
    }
    return description;
}

/// Sets a timer in the system's default timer queue, which starts the queue, and deletes it.
bool StartTheDefaultTimerQueue() {
    constexpr DWORD AN_HOUR = 3'600'000;
    HANDLE timer = nullptr;
    const WAITORTIMERCALLBACK nothing = [](PVOID, BOOLEAN) {};
    return CreateTimerQueueTimer(&timer, nullptr, nothing, nullptr, AN_HOUR, 0, 0) &&
           DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
}

/// The handle's type and, where it has one, its object's name.
std::string Describe(const OpenHandle& openHandle) {
    const auto handle = reinterpret_cast<HANDLE>(openHandle.value);
    std::string description = TypeName(openHandle);
    if (description == "Thread") {
        return description + DescribeThread(handle);
    }
    // Asked for its name, a pipe's handle may wait for the pipe; a disk file's is asked for its path instead.
    if (description == "File") {
        std::array<WCHAR, MAX_PATH> path{};
        if (GetFileType(handle) == FILE_TYPE_DISK &&
            GetFinalPathNameByHandleW(handle, path.data(), path.size(), FILE_NAME_NORMALIZED) - 1 < path.size() - 1) {
            description += ' ' + portable::ToUtf8(path.data());
        }
        return description;
    }
    alignas(8) std::array<std::byte, 4096> buffer{};
    ULONG needed = 0;
    if (NT_SUCCESS(NtQueryObject(handle, ObjectNameInformation, buffer.data(), buffer.size(), &needed))) {
        const UNICODE_STRING& name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data())->Name;
        if (name.Length > 0) {
            description += ' ' + portable::ToUtf8(AsText(name));
        }
    }
    return description;
}

void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::system_error(static_cast<int>(status), std::system_category(), what);
    }
}

/// The installation that the module finds when it is loaded. The module reads its folder from HKEY_LOCAL_MACHINE then,
/// which in a test program is before main, and before any test has a registry of its own; and it takes no other
/// folder in a program not named as the host service. So from the first of the program's load-time objects until the
/// tests begin, HKEY_LOCAL_MACHINE is a key of the loading's own, which holds only the folder and the machine's data
/// folder, both below the temporary folder and named by the process id: the module takes its temporary and quarantine
/// folders from the data folder as it loads too, and programs that run side by side then share neither. Only Windows
/// calls are used here: the runtime's own load-time objects may not be made yet.
class LoadTimeInstallation {
public:
    LoadTimeInstallation() {
        WCHAR temporary[MAX_PATH]{};
        WCHAR longForm[MAX_PATH]{};
        const DWORD length =
            GetTempPathW(MAX_PATH, temporary) < MAX_PATH ? GetLongPathNameW(temporary, longForm, MAX_PATH) : 0;
        m_folder.assign(longForm, length < MAX_PATH ? length : 0);
        m_data = m_folder + TEXT("oxel-data-") + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_data.c_str(), nullptr);  // The system names no data folder that does not exist.
        m_folder += TEXT("oxel-installed-") + std::to_wstring(GetCurrentProcessId()) + TEXT('\\');
        m_name = TEXT("load-") + std::to_wstring(GetCurrentProcessId());

        HKEY machine = nullptr;
        const WString path = m_name + TEXT("\\HKLM");
        if (RegCreateKeyExW(HKEY_CURRENT_USER, TESTS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_tests, nullptr) !=
                ERROR_SUCCESS ||
            RegCreateKeyExW(m_tests, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr) !=
                ERROR_SUCCESS) {
            return;  // The module then finds no installation, and the tests that need one fail.
        }
        if (SetText(machine, TEXT("SOFTWARE\\Quorvane\\OXEL"), TEXT("InstallDir"), m_folder) &&
            SetText(machine, SHELL_FOLDERS, TEXT("Common AppData"), m_data) &&
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS) {
            m_overriding = true;
        }
        RegCloseKey(machine);
    }

    LoadTimeInstallation(const LoadTimeInstallation&) = delete;
    LoadTimeInstallation& operator=(const LoadTimeInstallation&) = delete;
    ~LoadTimeInstallation() {
        Forget();
        RemoveDirectoryW(m_data.c_str());  // A test takes away what it made in it.
    }

    [[nodiscard]] const WString& Folder() const noexcept { return m_folder; }
    [[nodiscard]] const WString& DataFolder() const noexcept { return m_data; }

    /// Takes the loading's registry away, once the module has been loaded. HKEY_LOCAL_MACHINE is the system's again.
    void Forget() {
        if (m_overriding) {
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
            m_overriding = false;
        }
        if (m_tests != nullptr) {
            RegDeleteTreeW(m_tests, m_name.c_str());
            RegCloseKey(m_tests);
            m_tests = nullptr;
            RegDeleteKeyW(HKEY_CURRENT_USER, TESTS_KEY);
        }
    }

private:
    /// Where the system's shell reads the folders that the machine's settings move.
    static constexpr const WCHAR* SHELL_FOLDERS =
        TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");

    static bool SetText(HKEY key, const WCHAR* path, const WCHAR* name, const WString& text) {
        const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
        return RegSetKeyValueW(key, path, name, REG_SZ, text.c_str(), bytes) == ERROR_SUCCESS;
    }

    WString m_folder;
    WString m_data;
    WString m_name;  ///< The loading's key below TESTS_KEY.
    HKEY m_tests = nullptr;
    bool m_overriding = false;
};

// Before every load-time object of default priority, the module's among them.
LoadTimeInstallation g_installation __attribute__((init_priority(101)));

/// By the time the tests run, the module has been loaded: the system's own registry is back for every test, also for
/// one without the shared fixture (the CryptoAPI, for one, fails without the system's keys).
class LoadTimeRegistryEnd : public testing::Environment {
public:
    void SetUp() override {
        g_installation.Forget();
        RuntimeLockEvents::Start();
    }
};

[[maybe_unused]] testing::Environment* const g_loadTimeRegistryEnd =
    testing::AddGlobalTestEnvironment(std::make_unique<LoadTimeRegistryEnd>().release());

}  // namespace

struct IsolatedSystem::State {
    WString name;  ///< The test's key below TESTS_KEY.
    HKEY tests = nullptr;
    std::optional<portable::RegistryRedirect> registry;

    ~State() {
        registry.reset();
        if (tests != nullptr) {
            RegDeleteTreeW(tests, name.c_str());
            RegCloseKey(tests);
            // The last test to end takes the parent away; while others run it stays.
            RegDeleteKeyW(HKEY_CURRENT_USER, TESTS_KEY);
        }
    }
};

// Process ids are unique among running processes; the folder's name is unique among those left by earlier runs.
IsolatedSystem::IsolatedSystem(const std::filesystem::path& folder) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.name = portable::ToUtf16(std::to_string(GetCurrentProcessId()) + '-' + folder.filename().string());
    // A key left by an earlier run under the same name goes first. Another test that ends takes the parent away
    // while it is empty, which fails a key made below it with ERROR_KEY_DELETED: the parent is then made again. Once
    // the test's own key is in it, the parent stays.
    LSTATUS made = ERROR_KEY_DELETED;
    for (int attempt = 0; attempt < 10 && made == ERROR_KEY_DELETED; ++attempt) {
        if (state.tests != nullptr) {
            RegCloseKey(state.tests);
            state.tests = nullptr;
        }
        Check(RegCreateKeyExW(HKEY_CURRENT_USER, TESTS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &state.tests,
                              nullptr),
              "RegCreateKeyExW");
        RegDeleteTreeW(state.tests, state.name.c_str());
        HKEY own = nullptr;
        made = RegCreateKeyExW(state.tests, state.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr);
        if (made == ERROR_SUCCESS) {
            RegCloseKey(own);
        }
    }
    Check(made, "RegCreateKeyExW");
    state.registry.emplace(state.tests, state.name);
    m_root = folder.wstring() + TEXT('\\');
    // Fresh for each test, with the folders that the installer makes for the module's backups and cache, and in the
    // data folder, as the Linux stand-in makes them.
    const std::filesystem::path installed(InstalledFolder());
    std::filesystem::remove_all(installed);
    std::filesystem::create_directories(installed / "backup");
    const std::filesystem::path data(DataFolder());
    std::filesystem::remove_all(data);
    for (const char* below : {"data/10012", "quarantine", "temp/virus"}) {
        std::filesystem::create_directories(data / "Quorvane" / "OXEL" / below);
    }
}

IsolatedSystem::~IsolatedSystem() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(InstalledFolder()), ignored);
    std::filesystem::remove_all(std::filesystem::path(DataFolder()), ignored);
}

const WString& IsolatedSystem::InstalledFolder() {
    return g_installation.Folder();
}

const WString& IsolatedSystem::DataFolder() {
    return g_installation.DataFolder();
}

struct HandleCount::AtStart {
    std::vector<OpenHandle> handles;
};

HandleCount::HandleCount() : m_atStart(std::make_unique<AtStart>()) {
    // The system's first message to a debugger opens its lock and keeps it; the test framework sends one with each
    // failure and skip.
    OutputDebugStringA("");
    // The module needs user32, through shell32. Its first load in a process connects the process to its window
    // station and desktop and reads the user's settings, and keeps those handles until the process ends.
    [[maybe_unused]] static const HMODULE user32 = LoadLibraryW(TEXT("user32.dll"));
    // The first timer of the system's default timer queue, such as the module's purge timer of the journal, starts
    // the queue: its thread and its event stay until the process ends.
    [[maybe_unused]] static const bool timerQueue = StartTheDefaultTimerQueue();
    m_atStart->handles = OwnHandles();
}

HandleCount::~HandleCount() = default;

std::ptrdiff_t HandleCount::LeftOpen() const {
    const std::vector<OpenHandle> now = OwnHandles();
    const std::vector<OpenHandle>& atStart = m_atStart->handles;
    std::vector<OpenHandle> closed;
    std::ranges::set_difference(atStart, now, std::back_inserter(closed), {}, &OpenHandle::value, &OpenHandle::value);
    return std::ssize(OpenedSince(now, atStart)) - std::ssize(closed);
}

std::string HandleCount::DescribeOpened() const {
    std::string descriptions;
    for (const OpenHandle& handle : OpenedSince(OwnHandles(), m_atStart->handles)) {
        descriptions += "\n  " + Describe(handle);
    }
    return descriptions;
}

}  // namespace oxel::test
