#include "utility/kitCommon/Path.h"

#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/RuntimeTimeZone.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/FileAccess.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel::test {
namespace {

using standin::ScopedFault;
using Paths = Fixture;

TEST_F(Paths, NormalizingRemovesQuotesAndPrefixesOrExpands) {
    SetEnvironmentVariableW(TEXT("LONG"), WString(300, 'x').c_str());
    const std::pair<WString, WString> cases[] = {
        {TEXT("\"C:\\a b.exe\" -x \"y\""), TEXT("C:\\a b.exe -x \"y\"")},
        {TEXT("\"C:\\unclosed"), TEXT("C:\\unclosed")},
        {TEXT("\\??\\C:\\%LONG%"), TEXT("C:\\%LONG%")},
        {TEXT("\"\\\\?\\C:\\x\""), TEXT("C:\\x")},
        {TEXT("C:\\%long%\\%unknown%"), TEXT("C:\\") + WString(300, 'x') + TEXT("\\%unknown%")},
    };
    for (auto [path, normalized] : cases) {
        EXPECT_EQ(NormalizeFilePath(path), Status{0x20FF0000});
        EXPECT_EQ(path, normalized);
    }

    WString path;
    EXPECT_EQ(NormalizeFilePath(path), Status{0xE0FF0007});
    const ScopedFault fault("ExpandEnvironmentStringsW", ERROR_INVALID_PARAMETER);
    EXPECT_EQ(NormalizeFilePath(path = TEXT("%LONG%")), Status{0xE0F00057});
    EXPECT_EQ(path, TEXT("%LONG%"));
}

TEST_F(Paths, LongPathPrefixesAreLookedPast) {
    WCHAR network[] = TEXT("\\\\?\\unc\\srv\\share");
    EXPECT_EQ(WStringView(StripLongPathPrefix(network)), TEXT("\\\\srv\\share"));
    WCHAR local[] = TEXT("\\\\?\\C:\\a:stream");
    EXPECT_EQ(StripLongPathPrefix(local), local + 4);
    EXPECT_EQ(StripLongPathPrefix(local + 4), local + 4);
    EXPECT_EQ(StripLongPathPrefix(nullptr), nullptr);
    EXPECT_EQ(GetLastColonIndex(local), 4U);
    EXPECT_EQ(GetLastColonIndex(network), 0xFFFFFFFF);
}

TEST_F(Paths, UserNamesAreHidden) {
    EXPECT_EQ(ReplaceUserProfilePrefix(R"(x c:\USERS\Ann Lee\a.exe D:\users\bob)"),
              R"(x %USERPROFILE%\a.exe %USERPROFILE%)");
    EXPECT_EQ(ReplaceUserProfilePrefix(R"(1:\users\a C:\users\\b C:\users\)"), R"(1:\users\a C:\users\\b C:\users\)");
}

TEST_F(Paths, ShortNamesAreRecognisedByShape) {
    for (const WCHAR* path : {TEXT("C:\\PROGRA~1\\x"), TEXT("C:\\a~_\\abc~X.txt"), TEXT("\\abc~1")}) {
        EXPECT_TRUE(ContainsShortName(path));
    }
    for (const WCHAR* path : {TEXT("C:\\ab~1\\x"), TEXT("C:\\PROGRA~_"), TEXT("C:\\PROGRA~12"), TEXT("C:\\PROGRAM~1"),
                              TEXT("PROGRA~1"), TEXT("C:\\PROGRA~")}) {
        EXPECT_FALSE(ContainsShortName(path));
    }
}

TEST_F(Paths, OnlyTheFolderOfALongNameNeedExist) {
    const WString folder = Root() + TEXT("PROGRA~1\\") + WString(250, 'd');
    const auto longForm = [](const WString& path) {
        return WString(ViewOrEmpty(AllocLongPathNameIfNeed(path.c_str()).get()));
    };
    for (const WString& path : {MakeFile(folder + TEXT("\\file")), folder + TEXT("\\missing")}) {
        EXPECT_EQ(longForm(path), path);
    }
    for (const WString& path :
         {folder + TEXT("\\MISSIN~1.TXT"), folder + TEXT("\\no\\x"), WString(TEXT("C:\\Windows"))}) {
        EXPECT_EQ(longForm(path), TEXT(""));
    }
}

TEST_F(Paths, WildcardsBacktrack) {
    const std::tuple<WStringView, WStringView, bool> cases[] = {
        {TEXT("*.TXT"), TEXT("C:\\a.txt.txt"), true},
        {TEXT("*.txt"), TEXT("a.txt.exe"), false},
        {TEXT("a?c"), TEXT("ac"), false},
        {TEXT("a*b*c"), TEXT("aXbbYcc"), true},
        {TEXT("ä*"), TEXT("Äb\\c"), true},
        {TEXT("**"), TEXT(""), true},
        {TEXT(""), TEXT("a"), false},
        {TEXT("a"), TEXT("ab"), false},
        {TEXT("*?"), TEXT(""), false},
    };
    for (const auto& [pattern, text, matches] : cases) {
        EXPECT_EQ(WildcardMatch(pattern, text), matches) << testing::PrintToString(WString(pattern));
    }
}

TEST_F(Paths, ExclusionListsMatchNoMoreThanTheyName) {
    EXPECT_TRUE(MatchPathList(TEXT("c:\\temp\\a.txt"), {TEXT(""), TEXT("C:\\TEMP\\*")}));
    EXPECT_FALSE(MatchPathList(TEXT("c:\\temp\\a.txt"), {TEXT(""), TEXT("C:\\TEMP\\")}));
    EXPECT_FALSE(MatchPathList(TEXT("c:"), {TEXT("*")}));
    EXPECT_TRUE(MatchPathList(TEXT("c:"), {TEXT("C:")}));
    EXPECT_TRUE(MatchPathPrefixList(TEXT("c:\\temporary"), {TEXT("C:\\TEMP")}));
    EXPECT_FALSE(MatchPathPrefixList(TEXT("c:\\temp"), {TEXT(""), TEXT("C:\\TEMP\\")}));

    EXPECT_TRUE(IsExtensionInSet(TEXT("C:\\A\\FILE.TAR.EXE"), {TEXT("exe")}));
    EXPECT_FALSE(IsExtensionInSet(TEXT("C:\\A.exe\\FILE"), {TEXT("exe")}));
    EXPECT_TRUE(IsExtensionInSet(TEXT("C:\\A.exe\\FILE"), {TEXT("")}));
    EXPECT_FALSE(IsExtensionInSet(TEXT("C:\\a.") + WString(300, 'x'), {TEXT("")}));
    for (const std::size_t length : {254, 255, 300}) {
        const WString extension(length, 'x');
        EXPECT_EQ(IsExtensionInSet(TEXT("C:\\a.") + extension, {extension}), length == 254) << length;
    }
}

TEST_F(Paths, TimesCountFrom1970) {
    constexpr FILETIME EPOCH{0xD53E8000, 0x019DB1DE};
    std::int64_t seconds = 7;
    std::uint64_t milliseconds = 7;
    EXPECT_FALSE(FileTimeToTimeTChecked({EPOCH.dwLowDateTime - 1, EPOCH.dwHighDateTime}, seconds));
    EXPECT_FALSE(FileTimeToMilliseconds({}, milliseconds));
    EXPECT_EQ(seconds + milliseconds, 14U);
    EXPECT_EQ(Log().Count("Convert filetime to", 5), 2U);
    EXPECT_TRUE(FileTimeToTimeTChecked(EPOCH, seconds));
    EXPECT_EQ(seconds, 0);
    EXPECT_TRUE(FileTimeToMilliseconds({EPOCH.dwLowDateTime + 15'009'999, EPOCH.dwHighDateTime}, milliseconds));
    EXPECT_EQ(milliseconds, 1500U);

    UseRuntimeTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(SystemTimeToTimeT({2001, 9, 0, 9, 3, 46, 40, 999}), 1'000'000'000);
}

TEST_F(Paths, AccessMasksBecomeFourFlags) {
    const std::tuple<DWORD, DWORD, std::string> cases[] = {
        {0x80000002, 4, "rw--"}, {0x10010000, 4, "rwxd"}, {0x20010000, 3, "--x-"},
        {0x00100000, 4, "rwxd"}, {0x00000080, 4, "----"}, {0x00010021, 4, "r-xd"},
    };
    for (const auto& [access, share, expected] : cases) {
        const FileAccessFlags flags = DecodeFileAccessMask(access, share);
        EXPECT_EQ((std::string{"-r"[flags.read], "-w"[flags.write], "-x"[flags.execute], "-d"[flags.remove]}),
                  expected);
    }
}

TEST_F(Paths, VariablesKeepTheirValuesOfLoadTime) {
    SetEnvironmentVariableW(TEXT("SYSTEMDRIVE"), TEXT("X:"));
    const std::tuple<WString, bool, WString, bool> cases[] = {
        {TEXT("%oxel_temp_path%x.tmp"), false, DataFolder() + TEXT("\\Quorvane\\OXEL\\temp\\x.tmp"), true},
        {TEXT("%SYSTEMDRIVE%%%%systemdrive%%APPDATA%"), true, TEXT("C:%%systemdrive%") + DataFolder(), true},
        {TEXT("%%%FOO%"), false, TEXT("%%%FOO%"), true},
        {TEXT("%SYSTEMDRIVE%\\100%"), true, TEXT("%SYSTEMDRIVE%\\100%"), false},
    };
    for (auto [text, collapse, expanded, result] : cases) {
        EXPECT_EQ(GetFullEnvVarString(text, text, collapse), result);
        EXPECT_EQ(text, expanded);
    }

    WString text = TEXT("%oxel_install_path%backup");
    EXPECT_TRUE(GetFullEnvVarString(text, text, false));
    EXPECT_EQ(text, InstalledFolder() + TEXT("backup"));
}

TEST_F(Paths, TheInstallFolderComesFromTheRegistryOrTheHost) {
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL")), 0);
        constexpr WCHAR FOLDER[] = TEXT("D:\\Oxel");
        RegSetValueExW(key.Get(), TEXT("InstallDir"), 0, REG_SZ, reinterpret_cast<const BYTE*>(FOLDER), sizeof FOLDER);
        EXPECT_EQ(GetOxelInstallPath(), FOLDER);
    }
    RegKey software;
    ASSERT_EQ(software.Create(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane")), 0);
    ASSERT_EQ(software.DeleteKeyRecursive(TEXT("OXEL")), 0);

    // The host service's own folder, where the stand-in runs it; a program of another name, as the test program is
    // on Windows, has none.
    EXPECT_EQ(GetOxelInstallPath(), HasStandin() ? TEXT("C:\\Program Files\\Quorvane\\OXEL\\") : TEXT(""));
    const ScopedFault fault("GetModuleFileNameW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetOxelInstallPath(), TEXT(""));
    EXPECT_TRUE(Log().Contains("Failed to call GetModuleFileName. GetLastError(): 0x5", 5));
}

}  // namespace
}  // namespace oxel::test
