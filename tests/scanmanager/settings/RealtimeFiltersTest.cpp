/*
 * Checks the filters that decide whether a file event gets a realtime scan, by exclusion lists,
 * remote drives and file attributes, along with the conversion of device paths and the match
 * against a list of snaregate folders. Tests that depend on settings store them in the realtime
 * context and reload the options, then call the filters, which take no settings as arguments. The
 * answer is a status that lets the scan go on, gives a reason to skip it or refuses a missing
 * pointer.
 */
#include "scanmanager/filters/RealtimeFilters.h"

#include "SettingsFixture.h"
#include "scanmanager/filters/PathServices.h"
#include "standin/windows/Drives.h"

namespace oxel::test {
namespace {

constexpr uint32_t SCAN = 0x20FF0000;

class RealtimeFiltersTest : public Fixture {
protected:
    void Configure(uint32_t key, const auto& value) {
        // Storing a value is not enough, since the filters work from the loaded options. Each call
        // reloads them and keeps the keys set before, so several calls build up one configuration.
        Config().Set(REALTIME_CONTEXT, key, value);
        LoadRealtimeScanOption(Organizer());
    }
};

// Folder, file and extension matches are reported as 3, 1 and 2. A file or extension match
// replaces a folder match: Setup.exe inside C:\Skip gives 1 and a.Log there gives 2, although the
// folder hit is logged as well. Folders match by whole components and files by their whole name,
// so C:\Skipped and mysetup.exe stay included.
TEST_F(RealtimeFiltersTest, LastMatchingListNamesTheExclusion) {
    Configure(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\Skip")}));
    Configure(OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, PathListMessage({TEXT("setup.exe")}));
    Configure(OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST, WString(TEXT("LOG")));
    const std::pair<const WCHAR*, uint32_t> cases[] = {
        {TEXT("c:\\skip\\a.exe"), 3},    {TEXT("C:\\Skip\\Setup.exe"), 1},    {TEXT("C:\\Skip\\a.Log"), 2},
        {TEXT("C:\\Skipped\\a.exe"), 0}, {TEXT("C:\\Other\\mysetup.exe"), 0}, {TEXT(""), 0},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(WString(path)));
        // Starting from 99 shows that the filter writes the kind even when nothing matches, where
        // 0 is expected.
        auto kind = ExclusionKind{99};
        EXPECT_EQ(IsRealtimeScanExcluded(path, &kind), Status{expected != 0 ? 0x200F0002 : SCAN});
        EXPECT_EQ(kind, ExclusionKind{expected});
    }
    EXPECT_EQ(IsRealtimeScanExcluded(TEXT("D:\\a.log"), nullptr), Status{0x200F0002});
    EXPECT_TRUE(Log().Contains("C:\\Skip\\a.Log hit real-time scan folder exclusion.", 2));
}

TEST_F(RealtimeFiltersTest, DevicePathIsMatchedAsItsVolumeGuidPath) {
    const WString devicePath = standin::DeviceNameOf(TEXT('C')) + TEXT("\\Skip\\a.exe");
    Configure(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\Skip")}));
    // The listed folder names the same place by its drive letter, but the device path is compared
    // in its volume GUID form, so the two do not meet.
    EXPECT_EQ(IsRealtimeScanExcluded(devicePath.c_str(), nullptr), Status{SCAN});

    Configure(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST,
              PathListMessage({standin::VolumeGuidPathOf(TEXT('C')) + TEXT("\\Skip")}));
    EXPECT_EQ(IsRealtimeScanExcluded(devicePath.c_str(), nullptr), Status{0x200F0002});
}

TEST_F(RealtimeFiltersTest, OnlyAPathOnAKnownVolumeDeviceIsConverted) {
    const auto converted = [](WString path) {
        ConvertDevicePathToVolumePath(path);
        return path;
    };
    const WString device = standin::DeviceNameOf(TEXT('C'));
    EXPECT_EQ(converted(device + TEXT("\\a")), standin::VolumeGuidPathOf(TEXT('C')) + TEXT("\\a"));
    // None of these may change: the device without a path after it, a longer device name that
    // merely begins with the known one, and the known name with its first letter in lower case.
    for (const WString& path : {device, device + TEXT("99\\a"), TEXT("\\d") + device.substr(2) + TEXT("\\a")}) {
        EXPECT_EQ(converted(path), path);
    }

    EXPECT_EQ(RemoveLongPathPrefix(TEXT("\\\\?\\UNC\\server")), TEXT("UNC\\server"));
    // A path that is nothing but the prefix is kept, as removing it would leave an empty string.
    EXPECT_EQ(RemoveLongPathPrefix(TEXT("\\\\?\\")), TEXT("\\\\?\\"));
}

// Device type 8 is held back unless a setting lets it through, while 7 is scanned with both
// settings off. The execute setting needs access type 1 and the execute flag together; either one
// alone still gives 0x200F0003.
TEST_F(RealtimeFiltersTest, RemoteFileIsScannedWhenAllAreOrWhenItIsOpenedToRun) {
    const struct {
        bool scanAll, scanOnExecute;
        uint32_t device, access;
        bool execute;
        uint32_t expected;
    } cases[] = {
        {true, false, 8, 1, false, SCAN},       {false, false, 7, 1, false, SCAN},
        {false, false, 8, 1, true, 0x200F0003}, {false, true, 8, 1, true, SCAN},
        {false, true, 8, 1, false, 0x200F0003}, {false, true, 8, 4, true, 0x200F0003},
    };
    for (const auto& row : cases) {
        Configure(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, row.scanAll);
        Configure(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN_FILE_EXECUTE, row.scanOnExecute);
        const RawEvent event{
            .path = TEXT("Z:\\a.exe"), .accessType = AccessType{row.access}, .deviceType = DeviceType{row.device}};
        const FileAccessFlags access{.execute = row.execute};
        const RemoteDriveQuery query{&event, &access};
        EXPECT_EQ(CheckRemoteDriveScan(&query), Status{row.expected}) << "case " << &row - cases;
    }
}

// 0x10 marks a directory and 0x200 a sparse file. With sparse scanning off, 0x220 is still scanned
// on C: but skipped on \\server. The colon of a drive letter does not count as a stream, even
// behind the long path prefix, while a:stream is scanned despite the directory bit.
TEST_F(RealtimeFiltersTest, FoldersAndSkippedAttributesAreNotScannedButTheirStreamsAre) {
    Configure(OXEL_CFG_SCMGR_SCAN_SPARSE_FILE, false);
    const struct {
        const WCHAR* path;
        uint32_t attributes, expected;
    } cases[] = {
        {TEXT("C:\\a"), 0x1020, SCAN}, {TEXT("C:\\a"), 0x10, 0x200F0004},  {TEXT("\\\\?\\C:\\a"), 0x200, 0x200F0004},
        {TEXT("C:\\a"), 0x220, SCAN},  {TEXT("C:\\a:stream"), 0x10, SCAN}, {TEXT("\\\\server\\a"), 0x220, 0x200F0004},
    };
    for (const auto& row : cases) {
        const RawEvent event{.path = row.path, .fileAttributes = row.attributes};
        EXPECT_EQ(CheckFolderAttribute(&event), Status{row.expected}) << "case " << &row - cases;
    }
}

TEST_F(RealtimeFiltersTest, SnaregateFolderMatchesAsAPrefixInAnyCase) {
    Configure(OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, PathListMessage({TEXT("C:\\Trap")}));
    EXPECT_EQ(CheckSnaregateFolder(TEXT("c:\\trap\\a.exe")), Status{0x20FF000E});
    // A path shorter than the listed folder is no match, so the listed folder has to be the prefix
    // and not the other way round.
    EXPECT_EQ(CheckSnaregateFolder(TEXT("C:\\Tra")), Status{0xE0FF000F});
    EXPECT_EQ(CheckSnaregateFolder(TEXT("")), Status{0xE0FF000F});
}

TEST_F(RealtimeFiltersTest, MissingPointersAreRefused) {
    // With the general setting off and the execute setting on, the answer for a type 8 device
    // depends on the access flags, so leaving them out has to be noticed.
    Configure(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, false);
    Configure(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN_FILE_EXECUTE, true);
    const RawEvent pathless{.accessType = AccessType{1}, .deviceType = DeviceType{8}, .fileAttributes = 0x10};
    const RemoteDriveQuery empty;
    const RemoteDriveQuery withoutAccess{&pathless, nullptr};

    EXPECT_EQ(IsRealtimeScanExcluded(nullptr, nullptr), Status{0xE0FF0007});
    EXPECT_EQ(CheckRemoteDriveScan(&empty), Status{0xE0FF0007});
    EXPECT_EQ(CheckRemoteDriveScan(&withoutAccess), Status{0xE0FF0007});
    EXPECT_EQ(CheckFolderAttribute(&pathless), Status{0xE0FF0007});
}

}  // namespace
}  // namespace oxel::test
