#include "scanmanager/filters/Exclusions.h"

namespace oxel {

ExclusionKind Exclusions::FirstMatch(WStringView path) const {
    if (HasFolderOf(path)) {
        return ExclusionKind::Folder;
    }
    if (HasFile(path)) {
        return ExclusionKind::File;
    }
    return HasExtensionOf(path) ? ExclusionKind::Extension : ExclusionKind::None;
}

const char* ExclusionName(ExclusionKind kind) {
    switch (kind) {
        case ExclusionKind::File:
            return "file";
        case ExclusionKind::Extension:
            return "extension";
        case ExclusionKind::Folder:
            return "folder";
        case ExclusionKind::None:
            break;
    }
    return "no";
}

}  // namespace oxel
