#include "utility/kitCommon/PathVariables.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "utility/kitCommon/system/CatalogEntryPoints.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel {
namespace {

using EnvVarMap = std::map<WString, WString, std::less<>>;

/// One path variable, its name with both percent signs.
struct EnvVarEntry {
    WString name;
    WString value;
};

constexpr const WCHAR* SYSTEM_VARIABLES[] = {
    TEXT("%COMPUTERNAME%"),
    TEXT("%COMSPEC%"),
    TEXT("%HOMEDRIVE%"),
    TEXT("%HOMEPATH%"),
    TEXT("%PATH%"),
    TEXT("%PATHEXT%"),
    TEXT("%PROGRAMFILES%"),
    TEXT("%PROMPT%"),
    TEXT("%SYSTEMDRIVE%"),
    TEXT("%SYSTEMROOT%"),
    TEXT("%TEMP%"),
    TEXT("%TMP%"),
    TEXT("%USERNAME%"),
    TEXT("%USERPROFILE%"),
    TEXT("%WINDIR%"),
    TEXT("%PROCESSOR_ARCHITECTURE%"),
    TEXT("%PROCESSOR_IDENTIFIER%"),
    TEXT("%PROCESSOR_LEVEL%"),
    TEXT("%PROCESSOR_REVISION%"),
    TEXT("%NUMBER_OF_PROCESSORS%"),
    TEXT("%OS%"),
};

/// The variables in the order in which their values are resolved.
std::vector<EnvVarEntry> EnvVarTable() {
    GetCatalogEntryPoints();  // They come first among the library's load-time objects.
    std::vector<EnvVarEntry> table;
    table.push_back({TEXT("%oxel_install_path%"), GetOxelInstallPath()});
    table.push_back({TEXT("%ALLUSERSPROFILE%"), ExpandSystemEnvVar(TEXT("%ALLUSERSPROFILE%"))});
    table.push_back({TEXT("%APPDATA%"), GetShellFolderPath(CSIDL_COMMON_APPDATA)});  // The machine's, not a user's.
    for (const WCHAR* name : SYSTEM_VARIABLES) {
        table.push_back({name, ExpandSystemEnvVar(name)});
    }
    table.push_back({TEXT("%oxel_data_path%"), GetOxelDataPath()});
    table.push_back({TEXT("%oxel_temp_path%"), GetOxelTempPath()});
    table.push_back({TEXT("%oxel_quarantine_path%"), GetOxelQuarantinePath()});
    table.push_back({TEXT("%oxel_virus_path%"), GetOxelVirusPath()});
    table.push_back({TEXT("%oxel_krb_path%"), GetOxelKrbDataPath()});
    table.push_back({TEXT("%oxel_qvnod_path%"), GetOxelKrbDataPath()});
    return table;
}

EnvVarMap ResolveVariables() {
    EnvVarMap variables;
    for (EnvVarEntry& entry : EnvVarTable()) {
        variables.emplace(std::move(entry.name), std::move(entry.value));  // The first of a name wins.
    }
    return variables;
}

const EnvVarMap& Variables() {
    static const EnvVarMap variables = ResolveVariables();
    return variables;
}

[[maybe_unused]] const EnvVarMap& g_resolvedAtLoad = Variables();

std::optional<WString> InstallPathFromRegistry() {
    constexpr const WCHAR* INSTALL_DIR = TEXT("InstallDir");
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, OXEL_REGISTRY_PATH, KEY_READ) != ERROR_SUCCESS) {
        LOG_ERROR << "regKey.Open() fail!\nopen  HKEY_LOCAL_MACHINE  fail!\nkey =" << OXEL_REGISTRY_PATH;
        return std::nullopt;
    }
    WString folder;
    if (key.QueryStringValue(INSTALL_DIR, folder) != ERROR_SUCCESS || folder.empty()) {
        LOG_ERROR << "regKey.QueryValue() fail!\nkey =" << OXEL_REGISTRY_PATH << ",wstrItemName =" << INSTALL_DIR;
        return std::nullopt;
    }
    return folder;
}

WString FolderOfHostService() {
    WCHAR buffer[MAX_PATH]{};
    const WStringView executable(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
    if (executable.empty()) {
        LOG_ERROR << "Failed to call GetModuleFileName. GetLastError(): " << GetLastError();
    }
    const std::size_t name = executable.rfind(TEXT("hubServiceShell.exe"));
    return WString(executable.substr(0, name == WStringView::npos ? 0 : name));
}

}  // namespace

bool GetFullEnvVarString(const WString& in, WString& out, bool collapseDoublePercent) {
    out = in;
    std::vector<EnvVarItem> items;
    if (!ExpandEnvVarItems(out, items)) {
        return false;
    }
    bool complete = true;
    // From the right, so that a replacement does not move the items still to come.
    std::ranges::reverse(items);
    for (const EnvVarItem& item : items) {
        const WStringView name = WStringView(out).substr(item.position, item.length);
        if (name == TEXT("%%")) {
            out.erase(item.position, collapseDoublePercent ? 1 : 0);
        } else if (const auto variable = Variables().find(name); variable != Variables().end()) {
            out.replace(item.position, item.length, variable->second);
            complete = complete && !variable->second.empty();
        }
    }
    return complete;
}

bool ExpandEnvVarItems(WStringView text, std::vector<EnvVarItem>& items) {
    for (std::size_t opening = text.find('%'); opening != WStringView::npos;) {
        const std::size_t closing = text.find('%', opening + 1);
        if (closing == WStringView::npos) {
            return false;
        }
        items.push_back({opening, closing - opening + 1});
        opening = text.find('%', closing + 1);
    }
    return true;
}

bool ExpandEnvironment(WString& text) {
    WString expanded;
    DWORD needed = MAX_PATH;  // With the terminator.
    while (needed > expanded.size()) {
        expanded.resize(needed);
        needed = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
    }
    if (needed != 0) {
        text.assign(expanded, 0, needed - 1);
    }
    return needed != 0;
}

WString ExpandSystemEnvVar(WString text) {
    ExpandEnvironment(text);
    return text;
}

WString GetShellFolderPath(int csidl) {
    WCHAR folder[MAX_PATH]{};
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK ? WString(folder) : WString();
}

WString GetOxelInstallPath() {
    const std::optional<WString> folder = InstallPathFromRegistry();
    return folder ? *folder : FolderOfHostService();
}

WString GetOxelDataPath() {
    return GetShellFolderPath(CSIDL_COMMON_APPDATA) + TEXT("\\Quorvane\\OXEL\\");
}

WString GetOxelTempPath() {
    return GetOxelDataPath() + TEXT("temp\\");
}

WString GetOxelQuarantinePath() {
    return GetOxelDataPath() + TEXT("quarantine\\");
}

WString GetOxelVirusPath() {
    return GetOxelTempPath() + TEXT("virus\\");
}

WString GetOxelKrbDataPath() {
    return GetOxelDataPath() + TEXT("data\\10012\\");
}

}  // namespace oxel
