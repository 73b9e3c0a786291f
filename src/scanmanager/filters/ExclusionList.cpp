#include "scanmanager/filters/ExclusionList.h"

#include <algorithm>

#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/filters/PathServices.h"

namespace oxel {
namespace {

WString AsFolderPattern(WString folder) {
    if (folder.ends_with(TEXT("\\*"))) {
        return folder;
    }
    // A plain folder is matched as a prefix, but a pattern must cover the whole path.
    const bool isPattern = folder.size() > 1 && folder.find_first_of(TEXT("*?")) != WString::npos;
    if (!folder.ends_with(TEXT('\\'))) {
        folder += TEXT('\\');
    }
    if (isPattern) {
        folder += TEXT('*');
    }
    return folder;
}

bool IsBareName(WStringView path) {
    const bool hasDrive = path.size() > 1 && path[1] == TEXT(':');
    return !hasDrive && path.find_first_of(TEXT("\\/")) == WStringView::npos;
}

void AddBothForms(const WString& path, std::vector<WString>& patterns) {
    const bool hasLongForm = ConvertScanPath(path, patterns, PathForm::Long);
    const bool hasShortForm = ConvertScanPath(path, patterns, PathForm::Short);
    if (!hasLongForm && !hasShortForm) {
        patterns.push_back(path);
    }
}

}  // namespace

std::vector<WString> ReadExclusionList(const OXEL_DataHandleWrapper& list, ListEntries entries) {
    std::vector<WString> patterns;
    const uint32_t count = std::min(list.UInt32Or(MSG_ID_PATH_LIST_COUNT), list.GetSizeOf(MSG_ID_PATH_LIST_ENTRY));
    for (uint32_t index = 0; index < count; ++index) {
        const WString path(list.DataOrNull(MSG_ID_PATH_LIST_ENTRY, index).WStringOrEmpty(MSG_ID_PATH_LIST_TEXT));
        if (path.empty()) {
            continue;
        }
        if (entries == ListEntries::FilesOrBareNames && IsBareName(path)) {
            patterns.push_back(TEXT("*\\") + path);
        } else {
            AddBothForms(entries == ListEntries::Folders ? AsFolderPattern(path) : path, patterns);
        }
    }
    return patterns;
}

}  // namespace oxel
