// The folders, files and extensions that a kind of scan passes over.
#pragma once

#include <set>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/module/RealtimeFilter.h"
#include "utility/kitCommon/Path.h"

namespace oxel {

struct Exclusions {
    std::vector<WString> folders;  ///< Path prefixes and wildcard patterns.
    std::vector<WString> files;    ///< Whole paths and wildcard patterns.
    std::set<WString> extensions;  ///< Lower case, without the dot.

    bool HasFolderOf(WStringView path) const { return MatchPathPrefixList(path, folders); }
    bool HasFile(WStringView path) const { return MatchPathList(path, files); }
    bool HasExtensionOf(WStringView path) const { return IsExtensionInSet(path, extensions); }

    /// Tries the folders, then the files, then the extensions. The path has no long-path prefix.
    ExclusionKind FirstMatch(WStringView path) const;
};

/// "folder", "file" or "extension", for the log line of a hit.
const char* ExclusionName(ExclusionKind kind);

}  // namespace oxel
