#include "standin/windows/Files.h"

#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::test {
namespace {

using namespace standin;
using Files = Fixture;

ScopedHandle Open(const WString& path, DWORD access = GENERIC_READ, DWORD share = 7,
                  DWORD disposition = OPEN_EXISTING) {
    return ScopedHandle(CreateFileW(path.c_str(), access, share, nullptr, disposition, 0, nullptr));
}

/// The last error after an open: 0 when it has simply worked.
template <typename... Arguments>
DWORD ErrorOfOpen(Arguments... arguments) {
    Open(arguments...);
    return GetLastError();
}

std::string Read(const ScopedHandle& file) {
    char buffer[64];
    DWORD count = 0;
    return ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr) ? std::string(buffer, count) : "failed";
}

TEST_F(Files, EverySpellingOfAPathOpensTheFile) {
    MakeFile(TEXT("C:\\Földer\\File.txt"), "content");
    for (const WString& path : std::initializer_list<WString>{
             TEXT("c:\\FÖLDER\\file.TXT"), TEXT("C:\\\\Földer\\\\File.txt"), TEXT("C:/Földer/./x/../File.txt. "),
             TEXT("\\\\?\\C:\\Földer\\File.txt"), TEXT("\\??\\C:\\Földer\\File.txt"), TEXT("\\Földer\\File.txt"),
             VolumeGuidPathOf('C') + TEXT("\\Földer\\File.txt"), TEXT("\\Device\\HarddiskVolume3\\Földer\\File.txt")}) {
        EXPECT_EQ(Read(Open(path)), "content") << testing::PrintToString(path);
    }
    MakeFile(TEXT("C:\\Földer\\file.txt"), "the exact name wins");
    EXPECT_EQ(Read(Open(TEXT("C:\\földer\\file.txt"))), "the exact name wins");
}

TEST_F(Files, FailedOpensGiveWindowsErrors) {
    MakeFile(TEXT("C:\\file"));
    ASSERT_EQ(mkfifo(HostPathOf(TEXT("C:\\fifo")).c_str(), 0600), 0);
    MapDrive('Z', "/");
    const std::pair<WString, DWORD> cases[] = {
        {TEXT("C:\\missing"), 2}, {TEXT("C:\\missing\\x"), 3},        {TEXT("C:\\file\\x"), 3},
        {TEXT("Q:\\x"), 3},       {TEXT("C:\\Windows"), 5},           {TEXT("\\\\server\\share\\x"), 53},
        {TEXT("C:\\a*"), 123},    {TEXT("C:\\fifo"), 1920},           {TEXT("Z:\\dev\\zero"), 1920},
        {TEXT("\\\\.\\Q:"), 2},   {TEXT("\\\\.\\PhysicalDrive0"), 2},
    };
    for (const auto& [path, error] : cases) {
        EXPECT_FALSE(Open(path));
        EXPECT_EQ(GetLastError(), error) << testing::PrintToString(path);
    }
}

TEST_F(Files, PathsLongerThanTheHostAllowsStillWork) {
    WString path = TEXT("C:");
    for (int depth = 0; depth < 25; ++depth) {
        path += TEXT('\\') + WString(200, 'd');
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    }
    ASSERT_TRUE(CopyFileW(MakeFile(TEXT("C:\\x"), "deep").c_str(), (path + TEXT("\\x")).c_str(), TRUE));
    EXPECT_EQ(Read(Open(path + TEXT("\\x"))), "deep");

    // Lifted, so that the test's folder can be removed.
    ASSERT_TRUE(MoveFileW(path.substr(0, 2 + 12 * 201).c_str(), TEXT("C:\\lifted")));
}

TEST_F(Files, DispositionsCreateKeepOrEmpty) {
    const WString path = MakeFile(TEXT("C:\\file"), "old");
    EXPECT_EQ(ErrorOfOpen(TEXT("C:\\FILE"), GENERIC_WRITE, 0, CREATE_NEW), 80U);
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE, 0, OPEN_ALWAYS), 183U);
    {
        const ScopedHandle reader = Open(path, GENERIC_READ, FILE_SHARE_READ);
        EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE, 7, CREATE_ALWAYS), 32U);
    }
    EXPECT_EQ(ContentOf(path), "old");
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE, 0, CREATE_ALWAYS), 183U);
    EXPECT_EQ(ContentOf(path), "");
    EXPECT_EQ(ErrorOfOpen(TEXT("C:\\new"), GENERIC_WRITE, 0, TRUNCATE_EXISTING), 2U);
    EXPECT_EQ(ErrorOfOpen(TEXT("C:\\new"), GENERIC_WRITE, 0, OPEN_ALWAYS), 0U);
}

TEST_F(Files, ShareModesBindBothWaysUntilTheClose) {
    const WString path = MakeFile(TEXT("C:\\file"), "content");
    ScopedHandle writer = Open(path, GENERIC_WRITE, FILE_SHARE_READ);
    EXPECT_EQ(Read(writer), "failed");
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_READ, 7), 0U);
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_READ, FILE_SHARE_READ), 32U);
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE, 7), 32U);
    EXPECT_EQ(ErrorOfOpen(path, FILE_READ_ATTRIBUTES, 0), 0U);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), TEXT("C:\\moved")));
    EXPECT_EQ(GetLastError(), 32U);
    writer.Reset();
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(Files, AnExclusiveOpenAdmitsOneThreadAtATime) {
    const WString path = MakeFile(TEXT("C:\\file"), "content");
    std::atomic<int> inside = 0;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int opened = 0; opened < 100;) {
                if (const ScopedHandle file = Open(path, GENERIC_READ, 0)) {
                    ++opened;
                    EXPECT_EQ(++inside, 1);
                    EXPECT_EQ(Read(file), "content");
                    --inside;
                }
            }
        });
    }
}

TEST_F(Files, ReadingGoesOnWhenTheFileHasGrown) {
    const ScopedHandle file = Open(MakeFile(TEXT("C:\\file"), "ab"));
    EXPECT_EQ(Read(file), "ab");
    MakeFile(TEXT("C:\\file"), "abcd");
    EXPECT_EQ(Read(file), "cd");
    EXPECT_EQ(Read(file), "");

    const ScopedFault fault("ReadFile", ERROR_CRC, {.subject = TEXT("C:\\file")});
    EXPECT_EQ(Read(file), "failed");
}

TEST_F(Files, AttributesAreKeptAndReadOnlyProtects) {
    const WString path = MakeFile(TEXT("C:\\file"));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), 0x20U);
    EXPECT_EQ(GetFileAttributesW(TEXT("C:\\")), 0x10U);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), 0x4003));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), 0x3U);
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE), 5U);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    ASSERT_TRUE(ForceAttributes(path, 0x4000));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), 0x4000U);
    EXPECT_EQ(ErrorOfOpen(path, GENERIC_WRITE), 0U);
}

TEST_F(Files, CopyingAndMovingLoseNothing) {
    const WString first = MakeFile(TEXT("C:\\first"), "1");
    const WString second = MakeFile(TEXT("C:\\second"), "22");
    EXPECT_FALSE(MoveFileW(first.c_str(), TEXT("C:\\SECOND")));
    EXPECT_FALSE(CopyFileW(first.c_str(), second.c_str(), TRUE));
    EXPECT_FALSE(CopyFileW(second.c_str(), second.c_str(), FALSE));
    EXPECT_EQ(ContentOf(second), "22");
    EXPECT_TRUE(CopyFileW(first.c_str(), second.c_str(), FALSE));
    EXPECT_EQ(ContentOf(second), "1");

    const WString taken = MakeFile(TEXT("C:\\ped1.tmp"), "taken");
    WCHAR temporary[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(TEXT("C:\\"), TEXT("pedif"), 0, temporary), 0U);
    EXPECT_TRUE(WStringView(temporary).starts_with(TEXT("C:\\ped")));
    EXPECT_EQ(ContentOf(temporary), "");
    EXPECT_EQ(ContentOf(taken), "taken");
}

TEST_F(Files, VolumesLeadFromDeviceNamesToTheirFiles) {
    MapDrive('D', HostPathOf(TEXT("C:\\Windows")), {.type = DRIVE_REMOVABLE});
    MapDrive('N', TestFolder(), {.type = DRIVE_REMOTE});
    std::vector<WString> devices;
    WCHAR name[MAX_PATH];
    HANDLE search = FindFirstVolumeW(name, MAX_PATH);
    do {
        const WString volume = name;
        EXPECT_EQ(GetFileAttributesW(name), 0x10U);
        ASSERT_NE(QueryDosDeviceW(volume.substr(4, volume.size() - 5).c_str(), name, MAX_PATH), 0U);
        devices.emplace_back(name);
    } while (FindNextVolumeW(search, name, MAX_PATH));
    EXPECT_TRUE(FindVolumeClose(search));
    EXPECT_THAT(devices, testing::ElementsAre(TEXT("\\Device\\HarddiskVolume3"), TEXT("\\Device\\HarddiskVolume4")));

    EXPECT_EQ(WString(name, GetLogicalDriveStringsW(MAX_PATH, name)), WString(TEXT("C:\\\0D:\\\0N:\\\0"), 12));
    EXPECT_EQ(GetDriveTypeW(TEXT("D:\\")), 2U);
    EXPECT_EQ(GetDriveTypeW(TEXT("Q:\\")), 1U);
    EXPECT_EQ(GetDriveTypeW(TEXT("\\\\server\\share")), 4U);
}

TEST_F(Files, RuntimePathCallsAreLexical) {
    WCHAR full[24];
    EXPECT_EQ(WStringView(_wfullpath(full, TEXT("D:/a/./b/../c\\"), 24)), TEXT("D:\\a\\c\\"));
    EXPECT_EQ(WStringView(_wfullpath(full, TEXT("..\\x"), 24)), TEXT("C:\\Windows\\x"));
    EXPECT_EQ(_wfullpath(full, TEXT("does-not-fit"), 24), nullptr);
}

}  // namespace
}  // namespace oxel::test
