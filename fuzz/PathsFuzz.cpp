// Paths with wildcards and variables, and the stand-in's names. An input is three lines: a pattern, a path, and the
// name of a file on the host.
#include <algorithm>
#include <tuple>
#include <vector>

#include "Harness.h"
#include "scanmanager/filters/ExclusionList.h"
#include "scanmanager/filters/PathServices.h"
#include "standin/windows/Drives.h"
#include "standin/windows/FileNames.h"
#include "standin/windows/StateFolder.h"
#include "standin/windows/text/Unicode.h"
#include "support/PathListMessage.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

/// The slow and obvious way: `reached[n]` says whether the pattern so far matches the first n characters.
bool MatchesByTable(WStringView pattern, WStringView text) {
    std::vector<char> reached(text.size() + 1);
    reached[0] = true;
    for (const WCHAR symbol : pattern) {
        if (symbol == '*') {
            std::fill(std::ranges::find(reached, true), reached.end(), true);
            continue;
        }
        for (std::size_t length = text.size(); length > 0; --length) {
            reached[length] = reached[length - 1] && (symbol == '?' || towupper(symbol) == towupper(text[length - 1]));
        }
        reached[0] = false;
    }
    return reached.back();
}

void CheckExclusions(const WString& pattern, const WString& path) {
    EXPECT_EQ(WildcardMatch(pattern, path), MatchesByTable(pattern, path));
    std::ignore = IsExtensionInSet(path, SplitExtensionList(pattern));

    // A folder's entry must not exclude the sibling whose name only begins like the folder's.
    const WString folder = TEXT("C:\\data\\") + pattern + TEXT('a');
    const std::vector<WString> entries = ReadExclusionList(PathListMessage({folder}), ListEntries::Folders);
    if (pattern.find_first_of(TEXT("*?")) == WString::npos) {
        EXPECT_FALSE(MatchPathPrefixList(folder + TEXT("b\\file"), entries));
    }
}

void CheckVariables(const WString& path) {
    const auto percentSigns = std::ranges::count(path, '%');
    WString expanded;
    WString inPlace = path;
    const bool complete = GetFullEnvVarString(path, expanded, true);
    EXPECT_EQ(GetFullEnvVarString(inPlace, inPlace, true), complete);
    EXPECT_EQ(inPlace, expanded);
    if (percentSigns == 0 || percentSigns % 2 != 0) {
        EXPECT_EQ(expanded, path);
        EXPECT_EQ(complete, percentSigns == 0);
    }

    WString normal = path;
    std::ignore = NormalizeFilePath(normal);
    ConvertDevicePathToVolumePath(normal);
    std::ignore = AllocLongPathNameIfNeed(StripLongPathPrefix(normal.data()));
    std::ignore = ReplaceUserProfilePrefix(standin::ToUtf8(normal));
}

void CheckStaysOnItsDrive(const WString& path) {
    if (const std::optional<std::filesystem::path> host = standin::ToHostPath(path)) {
        const std::filesystem::path below = host->lexically_normal().lexically_relative(standin::StateFolder());
        EXPECT_EQ(*below.begin(), "drive_c") << *host;
    }
}

/// A name must survive the whole way from the enumeration to the open, or its file escapes the scan.
void CheckNameRoundTrip(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of({'/', '\0'}) != std::string::npos) {
        return;
    }
    const WString windowsName = standin::ToWindowsName(name);
    EXPECT_EQ(standin::ToHostName(windowsName), name);
    EXPECT_EQ(standin::ToUtf16(standin::ToUtf8(windowsName)), windowsName);

    WString path = TEXT("C:\\") + windowsName;
    EXPECT_EQ(NormalizeFilePath(path), OXEL_SUCCESS);
    EXPECT_EQ(standin::ToHostPath(WString(LONG_PATH_PREFIX) + path), standin::StateFolder() / "drive_c" / name);
}

struct Machine {
    Machine() {
        standin::SetStateFolder(folder.Path());
        MakeFile(TEXT("C:\\data\\a\\file"));
    }

    TemporaryFolder folder;
};

}  // namespace

void Fuzz(Input& input) {
    static const Machine machine;

    const WString pattern = input.WideLine();
    const WString path = input.WideLine();
    CheckExclusions(pattern, path);
    CheckVariables(path);
    CheckStaysOnItsDrive(path);
    CheckNameRoundTrip(input.Line());
}

}  // namespace oxel::test
