#include "handlers/census/SkyqPattern.h"

#include <windows.h>

#include <string_view>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

bool IsSubfolder(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && entry.cFileName[0] != TEXT('.');
}

bool IsSkyqPattern(const WIN32_FIND_DATAW& entry) {
    return StartsWithNoCase(FieldText(entry.cFileName), TEXT("skyq$oth."));
}

/// The name of the first entry that is wanted, or an empty one. Nothing when the folder cannot be listed; the log then
/// says which `kind` of entry was sought.
std::optional<WString> FirstEntry(const WString& folder, bool (*isWanted)(const WIN32_FIND_DATAW&),
                                  std::string_view kind) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + TEXT('*')).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        LOG_ERROR << "FindFirstFileW " << kind << " error = " << error;
        return std::nullopt;
    }
    const ScopeExit close([search] { FindClose(search); });
    do {
        if (isWanted(entry)) {
            return WString(FieldText(entry.cFileName));
        }
    } while (FindNextFileW(search, &entry));
    return WString();
}

/// Descends into the first subfolder, if there is one.
void FindPatternFolder(WString& folder) {
    if (const std::optional<WString> name = FirstEntry(folder, IsSubfolder, "folder"); name && !name->empty()) {
        folder.append(*name).push_back(TEXT('\\'));
    }
}

}  // namespace

std::optional<WString> FindSkyqOthPattern() {
    WString folder;
    if (!GetFullEnvVarString(TEXT("%oxel_install_path%module\\10000\\"), folder, true)) {
        return std::nullopt;
    }
    folder.push_back(TEXT('\\'));
    // The patterns lie two folders further down.
    FindPatternFolder(folder);
    FindPatternFolder(folder);
    const std::optional<WString> name = FirstEntry(folder, IsSkyqPattern, "file");
    return name ? std::optional(folder + *name) : std::nullopt;
}

}  // namespace oxel
