#include "support/IsolatedSystem.h"

#include <windows.h>

#include <array>
#include <string>
#include <system_error>

#include "platform/WString.h"
#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

/// Below HKEY_CURRENT_USER, which stays the user's own while a test's keys are in place.
const WCHAR* const TESTS_KEY = TEXT("Software\\OXEL tests");

/// What the system itself reads below HKEY_LOCAL_MACHINE on the test's behalf, copied into the test's own: the
/// CryptoAPI finds its providers there, and fails every context without them.
const std::array<const WCHAR*, 1> SYSTEM_KEYS{TEXT("SOFTWARE\\Microsoft\\Cryptography\\Defaults")};

void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::system_error(static_cast<int>(status), std::system_category(), what);
    }
}

/// Copies the system's keys into `machine`, the test's HKEY_LOCAL_MACHINE, before it overrides the real one.
void CopySystemKeys(HKEY machine) {
    for (const WCHAR* path : SYSTEM_KEYS) {
        HKEY source = nullptr;
        Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &source), "RegOpenKeyExW");
        HKEY copy = nullptr;
        LSTATUS status = RegCreateKeyExW(machine, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy, nullptr);
        if (status == ERROR_SUCCESS) {
            status = RegCopyTreeW(source, nullptr, copy);
            RegCloseKey(copy);
        }
        RegCloseKey(source);
        Check(status, "RegCopyTreeW");
    }
}

}  // namespace

struct IsolatedSystem::State {
    struct Override {
        HKEY predefined;
        const WCHAR* name;
        HKEY replacement = nullptr;
    };

    WString name;  ///< The test's key below TESTS_KEY.
    HKEY tests = nullptr;
    std::array<Override, 2> overrides{{{HKEY_LOCAL_MACHINE, TEXT("HKLM")}, {HKEY_CURRENT_USER, TEXT("HKCU")}}};

    ~State() {
        for (Override& override : overrides) {
            if (override.replacement != nullptr) {
                RegOverridePredefKey(override.predefined, nullptr);
                RegCloseKey(override.replacement);
            }
        }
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
    for (State::Override& override : state.overrides) {
        const WString path = state.name + TEXT('\\') + override.name;
        HKEY key = nullptr;
        Check(RegCreateKeyExW(state.tests, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              "RegCreateKeyExW");
        override.replacement = key;  // closed by the state, also when this throws
        if (override.predefined == HKEY_LOCAL_MACHINE) {
            CopySystemKeys(key);
        }
        Check(RegOverridePredefKey(override.predefined, key), "RegOverridePredefKey");
    }
    m_root = folder.wstring() + TEXT('\\');
    m_handlesAtStart = OpenHandleCount();
}

IsolatedSystem::~IsolatedSystem() = default;

std::ptrdiff_t IsolatedSystem::HandlesLeftOpen() const {
    return static_cast<std::ptrdiff_t>(OpenHandleCount()) - static_cast<std::ptrdiff_t>(m_handlesAtStart);
}

std::size_t OpenHandleCount() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "GetProcessHandleCount");
    }
    return count;
}

}  // namespace oxel::test
