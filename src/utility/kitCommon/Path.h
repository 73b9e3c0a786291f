// Cleans, converts and matches paths.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/Status.h"

namespace oxel {

/// Lower case and without the dot; the empty one stands for "no extension".
using ExtensionSet = std::set<WString>;

inline constexpr WStringView LONG_PATH_PREFIX = TEXT("\\\\?\\");
inline constexpr std::uint32_t NO_COLON = 0xFFFFFFFF;

/// Removes a first pair of quotes, then either a `\??\` or `\\?\` prefix or, when there is none, expands the
/// process's environment variables.
Status NormalizeFilePath(WString& path);

/// Hides the user's name: every `X:\users\name` becomes "%USERPROFILE%".
[[nodiscard]] std::string ReplaceUserProfilePrefix(const std::string& text);

/// The path without `\\?\`, within the same buffer. For `\\?\UNC\` it writes the second backslash of `\\server`.
WCHAR* StripLongPathPrefix(WCHAR* path);

/// Counted from behind a `\\?\` prefix, so 1 means a drive letter and no stream name; `NO_COLON` when there is none.
[[nodiscard]] std::uint32_t GetLastColonIndex(WStringView path);

// 8.3 names are recognised by their shape, without asking the file system.
[[nodiscard]] bool ContainsShortName(const WCHAR* path);
[[nodiscard]] bool IsShortNameComponent(const WCHAR* path);

void FreeLongPathName(WCHAR* path);

struct LongPathNameDeleter {
    void operator()(WCHAR* path) const { FreeLongPathName(path); }
};
using LongPathName = std::unique_ptr<WCHAR, LongPathNameDeleter>;

/// The long form of a path that holds an 8.3 name, of which only the folder need exist.
/// Null when the path needs no conversion or cannot be converted.
[[nodiscard]] LongPathName AllocLongPathNameIfNeed(const WCHAR* path);

bool GetLongPathNameString(const WString& path, WString& longPath);
bool GetShortPathNameString(const WString& path, WString& shortPath);

/// The set holds extensions in lower case without their dot; a path without an extension looks up the empty one. An
/// extension that, with its dot, has 256 characters or more does not fit where it is read, and matches nothing.
[[nodiscard]] bool IsExtensionInSet(WStringView path, const ExtensionSet& extensions);

/// Whether an entry matches the path as a pattern, or equals it. Case does not matter here or below.
[[nodiscard]] bool MatchPathList(WStringView path, const std::vector<WString>& entries);

/// Whether an entry matches the path as a pattern, or begins it. `C:\a` begins `C:\ab` too: whoever means a folder
/// ends the entry with a backslash.
[[nodiscard]] bool MatchPathPrefixList(WStringView path, const std::vector<WString>& entries);

/// A drive and its root, or two backslashes: anything else Windows would take relative to a current folder or drive.
[[nodiscard]] bool IsFullWindowsPath(WStringView path);

/// '*' matches any run of characters, backslashes included, and '?' any one.
[[nodiscard]] bool WildcardMatch(WStringView pattern, WStringView text);

}  // namespace oxel
