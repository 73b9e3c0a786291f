#include "standin/windows/FileNames.h"

#include <fstream>
#include <random>

#include "standin/windows/Drives.h"
#include "support/Fixture.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/Path.h"

namespace oxel::test {
namespace {

using namespace standin;
using FileNames = Fixture;

TEST_F(FileNames, AwkwardNamesReachTheirOwnFiles) {
    const std::string names[] = {"a\\b",
                                 "a:b",
                                 "*",
                                 "what?",
                                 "\"q\"",
                                 "<|>",
                                 "a",
                                 "A",
                                 "a.",
                                 "a ",
                                 "...",
                                 "line\nbreak",
                                 "%WINDIR%",
                                 "\xFF\xFE",
                                 "\xC3",
                                 "\xC0\xAF",
                                 "\xED\xA0\x80",
                                 "\xEF\x80\xBA",
                                 ":",
                                 "ä",
                                 "😀",
                                 "PROGRA~1.x",
                                 std::string(255, '\x80')};
    const std::filesystem::path folder = HostPathOf(TEXT("C:\\Windows\\Temp"));
    for (const std::string& name : names) {
        std::ofstream(folder / name) << name;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        WString path = ToWindowsPath(folder / name).value();
        ASSERT_EQ(NormalizeFilePath(path), OXEL_SUCCESS);
        EXPECT_EQ(ToHostPath(path), folder / name);
        EXPECT_EQ(GetLastColonIndex(path), 1U);

        WIN32_FIND_DATAW found{};
        ASSERT_TRUE(FindClose(FindFirstFileW(path.c_str(), &found)));
        EXPECT_EQ(ToHostName(found.cFileName), name);
        EXPECT_EQ(found.nFileSizeLow, name.size());
    }
}

TEST_F(FileNames, AnyBytesSurviveTheRoundTrip) {
    constexpr std::string_view BYTES = "a. %\\\x01\x7F\x80\x8F\x90\xA0\xBF\xC0\xC2\xE0\xED\xEF\xF0\xF4\xF5\xFF";
    std::mt19937 random(1);
    for (int i = 0; i < 20'000; ++i) {
        std::string name(3 + random() % 4, 0);
        std::ranges::generate(name, [&] { return BYTES[random() % BYTES.size()]; });
        ASSERT_EQ(ToHostName(ToWindowsName(name)), name);
    }
    EXPECT_EQ(ToWindowsName("ä😀.txt"), TEXT("ä😀.txt"));
}

TEST_F(FileNames, NoPathLeavesItsDrive) {
    const std::filesystem::path root = TestFolder() / "drive_c";
    EXPECT_EQ(ToHostPath(TEXT("C:\\..\\..\\x")), root / "x");
    EXPECT_EQ(ToHostPath(TEXT("\\\\?\\C:\\a/../../x")), root / "x");
    EXPECT_EQ(ToHostPath(TEXT("C:\\.. \\x")), root / "x");
    for (const WStringView path : {TEXT("C:\\\xF02E\xF02E\\x"), TEXT("C:\\..\xF02Fx"), TEXT("C:\\a\xF000"),
                                   TEXT("C:\\\xD800"), TEXT("C:\\a:stream"), TEXT("Q:\\x")}) {
        EXPECT_EQ(ToHostPath(path), std::nullopt);
    }
}

TEST_F(FileNames, HostPathsTakeTheNearestDrive) {
    EXPECT_EQ(ToWindowsPath("/etc"), std::nullopt);
    MapDrive('Z', "/");
    EXPECT_EQ(ToWindowsPath("/"), TEXT("Z:\\"));
    EXPECT_EQ(ToWindowsPath("/etc/./x/"), TEXT("Z:\\etc\\x"));
    EXPECT_EQ(ToWindowsPath(TestFolder() / "drive_c"), TEXT("C:\\"));
    EXPECT_TRUE(ToWindowsPath(TestFolder() / "drive_cc").value().starts_with(TEXT("Z:\\")));
    EXPECT_EQ(ToHostPath(TEXT("z:\\etc")), "/etc");
}

}  // namespace
}  // namespace oxel::test
