/*
 * Decides from the command line, ahead of ordinary load-time objects, whether this process gets a
 * fresh temporary folder as its %SYSTEMDRIVE%. If so, it makes the folder, sets the variable and
 * redirects SHGetFolderPathW, so that the common data folder lies inside it too. One global object
 * holds all of this and removes the folder when it is destroyed. An empty folder name means that
 * the machine's drive is in force.
 */
#include "support/OwnSystemDrive.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// Whether the program was started to run only tests of the rescue disk: other tests of the program expect the
/// machine's system drive.
bool RunsOnlyRescueDiskTests() {
    const WStringView line = GetCommandLineW();
    const WStringView option = TEXT("--gtest_filter=");
    const std::size_t at = line.find(option);
    if (at == WStringView::npos) {
        return false;
    }
    WStringView filter = line.substr(at + option.size());
    // The value ends at the first space or quote; with neither, find_first_of gives npos and
    // substr keeps the rest.
    filter = filter.substr(0, filter.find_first_of(TEXT(" \"")));
    // In a GoogleTest filter a minus sign begins the excluded patterns; a filter with one is
    // refused whole, as is an empty one.
    if (filter.empty() || filter.find(TEXT('-')) != WStringView::npos) {
        return false;
    }
    // For RescueDiskTest.A:OtherTest.B the first pattern passes by its suite name, the part before
    // the dot, and the second makes the answer false. A colon at the end leaves an empty pattern,
    // which has no dot and is refused too.
    for (std::size_t start = 0; start <= filter.size();) {
        const std::size_t end = std::min(filter.find(TEXT(':'), start), filter.size());
        const WStringView pattern = filter.substr(start, end - start);
        const std::size_t dot = pattern.find(TEXT('.'));
        if (dot == WStringView::npos || !pattern.substr(0, dot).ends_with(TEXT("RescueDiskTest"))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

/// Made before the module's load-time objects, which read %SYSTEMDRIVE%.
class LoadTimeSystemDrive {
public:
    LoadTimeSystemDrive() {
        if (!RunsOnlyRescueDiskTests()) {
            return;
        }
        WCHAR temporary[MAX_PATH]{};
        WCHAR longForm[MAX_PATH]{};
        const DWORD length =
            GetTempPathW(MAX_PATH, temporary) < MAX_PATH ? GetLongPathNameW(temporary, longForm, MAX_PATH) : 0;
        if (length == 0 || length >= MAX_PATH) {
            return;
        }
        WString folder =
            WString(longForm, length) + TEXT("oxel-system-drive-") + std::to_wstring(GetCurrentProcessId());
        // Fails on a folder that already exists, so one left by an earlier process with the same
        // id is not taken over.
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            return;
        }
        m_folder = std::move(folder);
        // The machine's data folder, where the module keeps its quarantine, is the program's own too. Wine finds it
        // by no variable, so the module's question is answered.
        m_data = m_folder + TEXT("\\ProgramData");
        std::error_code failed;
        std::filesystem::create_directories(std::filesystem::path(m_data + TEXT("\\Quorvane\\OXEL\\quarantine")),
                                            failed);
        if (failed || !SetEnvironmentVariableW(TEXT("SystemDrive"), m_folder.c_str())) {
            m_folder.clear();
            return;
        }
        m_answer.emplace("shell32.dll", "SHGetFolderPathW", &DataFolder);
    }
    LoadTimeSystemDrive(const LoadTimeSystemDrive&) = delete;
    LoadTimeSystemDrive& operator=(const LoadTimeSystemDrive&) = delete;
    ~LoadTimeSystemDrive() {
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(m_folder), ignored);
        }
    }

    [[nodiscard]] const WString& Folder() const noexcept { return m_folder; }

private:
    static HRESULT WINAPI DataFolder(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path);

    WString m_folder;
    WString m_data;
    std::optional<TypedImportPatch<decltype(SHGetFolderPathW)>> m_answer;
};

// 101 is the first priority open to programs, so this is constructed before objects of the default
// priority, whatever file they are in.
LoadTimeSystemDrive g_systemDrive __attribute__((init_priority(101)));

HRESULT WINAPI LoadTimeSystemDrive::DataFolder(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    // The mask strips option bits such as CSIDL_FLAG_CREATE, so a request that carries them
    // matches as well. The data path must be shorter than MAX_PATH, as the caller's buffer also
    // has to take the null.
    if ((folder & ~CSIDL_FLAG_MASK) != CSIDL_COMMON_APPDATA || path == nullptr ||
        g_systemDrive.m_data.size() >= MAX_PATH) {
        return g_systemDrive.m_answer->Original()(window, folder, token, flags, path);
    }
    std::ranges::copy(g_systemDrive.m_data, path);
    path[g_systemDrive.m_data.size()] = TEXT('\0');
    return S_OK;
}

}  // namespace

const WString& OwnSystemDrive() {
    return g_systemDrive.Folder();
}

}  // namespace oxel::test
