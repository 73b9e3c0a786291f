/*
 * Cleans up, converts and matches Windows paths given as text. One group rewrites paths: it strips
 * quotes and prefixes, expands variables, masks user folders and turns short 8.3 names into long
 * ones. The other tests a path against extension sets, path lists and wildcard patterns, with
 * WildcardMatch behind both list functions. Only the conversions between short and long names ask
 * the file system about the path; the matching works on the characters alone.
 */
#include "utility/kitCommon/Path.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

#include "platform/Log.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr WStringView NATIVE_PATH_PREFIX = TEXT("\\??\\");
constexpr WStringView LONG_UNC_PREFIX = TEXT("\\\\?\\UNC\\");

template <typename Char>
bool IsAsciiLetter(Char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsLetterOrDigit(WCHAR c) {
    // A character counts as a letter if its cases differ, so letters of scripts without case do
    // not count.
    return (c >= '0' && c <= '9') || LowerCase(c) != UpperCase(c);
}

void RemoveFirstQuotes(WString& path) {
    if (path.starts_with('"')) {
        path.erase(0, 1);
        // Without a closing quote the position becomes path.size(), where erase is valid and
        // removes nothing.
        path.erase(std::min(path.find('"'), path.size()), 1);
    }
}

/// The length of the `X:\users\name` that the text begins with, or 0.
std::size_t UserProfileLength(std::string_view text) {
    constexpr std::string_view USERS = ":\\users\\";
    constexpr std::size_t NAME_START = 1 + USERS.size();
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (text.size() <= NAME_START || !IsAsciiLetter(text[0]) || text[NAME_START] == '\\' ||
        !std::ranges::equal(text.substr(1, USERS.size()), USERS, {}, lower)) {
        return 0;
    }
    // For `C:\Users\me\a.txt` the name starts at 9 and the next backslash is at 11, so the result
    // is 11. Without a further backslash the profile takes the rest of the text.
    return std::min(text.find('\\', NAME_START), text.size());
}

/// Whether the '~' at this index ends a name such as "PROGRA~1".
bool EndsShortName(WStringView path, std::size_t tilde) {
    constexpr std::size_t SHORTEST = 5;
    constexpr std::size_t LONGEST = 8;
    const std::size_t end = tilde + 2;
    const std::size_t backslash = path.rfind('\\', tilde);
    // The size test must come first, because path[tilde + 1] is read right after it. A name with
    // no backslash before it is not accepted.
    if (end > path.size() || !IsLetterOrDigit(path[tilde + 1]) || backslash == WStringView::npos) {
        return false;
    }
    // In `C:\PROGRA~1\x` the name runs from 3 to 11, which gives a length of 8.
    const std::size_t length = end - (backslash + 1);
    return (end == path.size() || path[end] == '.' || path[end] == '\\') && length >= SHORTEST && length <= LONGEST;
}

bool ConvertPathName(decltype(GetLongPathNameW)& convert, const WString& path, WString& converted) {
    WString buffer(MAX_PATH, 0);
    DWORD length = convert(path.c_str(), buffer.data(), MAX_PATH);
    // On success these functions return the length without the terminator, but if the buffer is
    // too small, the size needed including it. That size is used for a second try.
    if (length >= MAX_PATH) {
        buffer.resize(length);
        length = convert(path.c_str(), buffer.data(), length);
    }
    // After the retry this also catches a result that grew between the two calls.
    if (length == 0 || length >= buffer.size()) {
        return false;
    }
    converted.assign(buffer, 0, length);
    return true;
}

std::optional<WString> LongFormOf(const WString& path) {
    WString longPath;
    if (GetLongPathNameString(path, longPath)) {
        return longPath;
    }
    // The file may be about to be created; its folder can be converted all the same.
    const std::size_t backslash = path.rfind('\\');
    // Gives up if the last name is itself a short one, since converting only the folder would
    // leave it short.
    if (backslash == WString::npos || IsShortNameComponent(path.c_str()) ||
        !GetLongPathNameString(path.substr(0, backslash), longPath)) {
        return std::nullopt;
    }
    // Appends from the backslash on: `C:\PROGRA~1\new.txt` can become `C:\Program Files` plus
    // `\new.txt`.
    return longPath.append(path, backslash);
}

bool MatchesAsPattern(WStringView entry, WStringView path) {
    constexpr std::size_t SHORTEST_PATH = 3;
    // A path such as `C:` is too short for wildcards, so even an entry of `*` does not match it
    // here.
    return !entry.empty() && path.size() >= SHORTEST_PATH && WildcardMatch(entry, path);
}

}  // namespace

Status NormalizeFilePath(WString& path) try {
    if (path.empty()) {
        return OXEL_INVALID_PARAM;
    }
    // Quotes go first, since they would hide a prefix from the test below.
    RemoveFirstQuotes(path);
    if (path.starts_with(NATIVE_PATH_PREFIX) || path.starts_with(LONG_PATH_PREFIX)) {
        // One length is cut for both prefixes, so they must stay equally long. A path that had a
        // prefix is not searched for variables.
        path.erase(0, LONG_PATH_PREFIX.size());
    } else if (path.find('%') != WString::npos && !ExpandEnvironment(path)) {
        return StatusFromWin32(GetLastError());
    }
    return OXEL_SUCCESS;
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

std::string ReplaceUserProfilePrefix(const std::string& text) {
    std::string result;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t length = UserProfileLength(rest);
        result += length != 0 ? "%USERPROFILE%" : rest.substr(0, 1);
        // Moves on by at least one character, so the loop ends. Profiles are replaced anywhere in
        // the text, not only at its start.
        rest.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return result;
}

WCHAR* StripLongPathPrefix(WCHAR* path) {
    const WStringView text = ViewOrEmpty<WCHAR>(path);
    if (StartsWithNoCase(text, LONG_UNC_PREFIX)) {
        // Steps back two characters to reuse the end of the prefix: the C of `UNC` becomes a
        // backslash, giving `\\server\share`. The result points into the caller's buffer, which
        // must be writable and must not be freed through this pointer.
        WCHAR* networkPath = path + LONG_UNC_PREFIX.size() - 2;
        *networkPath = '\\';
        return networkPath;
    }
    return text.starts_with(LONG_PATH_PREFIX) ? path + LONG_PATH_PREFIX.size() : path;
}

std::uint32_t GetLastColonIndex(WStringView path) {
    // The index counts from after the prefix: `C:\a.txt:s` gives 8 with or without it.
    const std::size_t colon = path.substr(path.starts_with(LONG_PATH_PREFIX) ? LONG_PATH_PREFIX.size() : 0).rfind(':');
    return colon == WStringView::npos ? NO_COLON : static_cast<std::uint32_t>(colon);
}

bool ContainsShortName(const WCHAR* path) {
    const WStringView text = ViewOrEmpty(path);
    for (std::size_t tilde = text.find('~'); tilde != WStringView::npos; tilde = text.find('~', tilde + 1)) {
        if (EndsShortName(text, tilde)) {
            return true;
        }
    }
    return false;
}

bool IsShortNameComponent(const WCHAR* path) {
    constexpr std::size_t TILDE_INDEX = 6;
    constexpr std::size_t BASE_LENGTH = 8;
    constexpr std::size_t LONGEST_EXTENSION = 4;  // With its dot.
    const WStringView text = ViewOrEmpty(path);
    // Without a backslash, npos + 1 wraps to 0 and the whole text is the name.
    const WStringView name = text.substr(text.rfind('\\') + 1);
    // Stricter than EndsShortName: `PROGRA~1` and `REPORT~1.TXT` pass, but `ABC~1` does not, as
    // its tilde is not at index 6.
    return name.find('~') == TILDE_INDEX && std::min(name.find('.', TILDE_INDEX), name.size()) == BASE_LENGTH &&
           name.size() <= BASE_LENGTH + LONGEST_EXTENSION;
}

void FreeLongPathName(WCHAR* path) {
    // Matches the std::calloc in AllocLongPathNameIfNeed.
    std::free(path);
}

// Null means that no short name was found, that the conversion failed or that memory ran out.
LongPathName AllocLongPathNameIfNeed(const WCHAR* path) try {
    if (!ContainsShortName(path)) {
        return nullptr;
    }
    LOG_TRACE << "==> AllocLongPathNameIfNeed,pwszOriginalPathName = " << path;
    LongPathName result;
    if (const std::optional<WString> longPath = LongFormOf(path)) {
        // The zeroed extra element is the terminator, which the copy below does not write.
        result.reset(static_cast<WCHAR*>(std::calloc(longPath->size() + 1, sizeof(WCHAR))));
        if (result) {
            std::ranges::copy(*longPath, result.get());
        }
    }
    LOG_TRACE << "<== AllocLongPathNameIfNeed,pwszLongPathName = " << result.get();
    return result;
} catch (const std::bad_alloc&) {
    return nullptr;
}

bool GetLongPathNameString(const WString& path, WString& longPath) {
    return ConvertPathName(GetLongPathNameW, path, longPath);
}

bool GetShortPathNameString(const WString& path, WString& shortPath) {
    return ConvertPathName(GetShortPathNameW, path, shortPath);
}

bool IsExtensionInSet(WStringView path, const ExtensionSet& extensions) {
    if (extensions.empty()) {
        return false;
    }
    const std::size_t mark = path.find_last_of(TEXT(".\\/"));
    // In `C:\a.b\file` the last mark is a backslash, so the dot in the folder name is not taken
    // for an extension. Such files match an empty entry in the set.
    if (mark == WStringView::npos || path[mark] != '.') {
        return extensions.contains(WString());
    }
    // Read, with its dot, into 256 characters whose last is the terminator. Not matching scans the file.
    constexpr std::size_t LONGEST_EXTENSION = 254;
    const WStringView extension = path.substr(mark + 1);
    // Only the path's extension is lowered, so the set must hold lower-case entries without a dot.
    return extension.size() <= LONGEST_EXTENSION && extensions.contains(ToLower(WString(extension)));
}

bool MatchPathList(WStringView path, const std::vector<WString>& entries) {
    return std::ranges::any_of(
        entries, [path](const WString& entry) { return MatchesAsPattern(entry, path) || EqualsNoCase(path, entry); });
}

bool MatchPathPrefixList(WStringView path, const std::vector<WString>& entries) {
    return std::ranges::any_of(entries, [path](const WString& entry) {
        // An empty entry is excluded because every path begins with the empty text.
        return MatchesAsPattern(entry, path) || (!entry.empty() && StartsWithNoCase(path, entry));
    });
}

bool WildcardMatch(WStringView pattern, WStringView text) {
    // Only the last '*' ever has to take more, so no input makes this worse than quadratic.
    std::optional<WStringView> afterStar;
    WStringView notTakenByStar;
    while (!text.empty()) {
        if (pattern.starts_with('*')) {
            // Lets the star take nothing at first and remembers where to resume if that fails.
            pattern.remove_prefix(1);
            afterStar = pattern;
            notTakenByStar = text;
        } else if (!pattern.empty() &&
                   (pattern[0] == '?' || pattern[0] == text[0] || UpperCase(pattern[0]) == UpperCase(text[0]))) {
            pattern.remove_prefix(1);
            text.remove_prefix(1);
        } else if (!afterStar || afterStar->empty()) {
            // A pattern ending in a star accepts whatever is left; one without any star has
            // failed.
            return afterStar.has_value();
        } else {
            // Gives the star one more character and retries: `*ab` on `aab` fails at the second
            // `a`, then matches from there.
            pattern = *afterStar;
            notTakenByStar.remove_prefix(1);
            text = notTakenByStar;
        }
    }
    // Once the text is used up, only stars may remain, as they can stand for nothing.
    return pattern.find_first_not_of('*') == WStringView::npos;
}

bool IsFullWindowsPath(WStringView path) {
    const auto isLetter = [](WCHAR c) {
        return (c >= TEXT('A') && c <= TEXT('Z')) || (c >= TEXT('a') && c <= TEXT('z'));
    };
    // The backslash is required, so `C:name`, which depends on the drive's current folder, is not
    // full.
    const bool onDrive = path.size() >= 3 && isLetter(path[0]) && path[1] == TEXT(':') && path[2] == TEXT('\\');
    return onDrive || path.starts_with(TEXT("\\\\"));
}

}  // namespace oxel
