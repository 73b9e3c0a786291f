#include "standin/siblings/RawFileAccess.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "standin/windows/ScriptedJournal.h"
#include "support/Fixture.h"
#include "support/JournalDrive.h"
#include "support/ScatteredFile.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/volume/DriveInfo.h"
#include "utility/kitCommon/volume/UsnJournal.h"

namespace oxel::test {
namespace {

using standin::ScopedFault;

/// A drive with a journal that the test writes: D where there is a stand-in, the test's own drive on Windows.
class Volume : public Fixture {
protected:
    Volume() : m_drive('D', DriveFolder(), m_journal), m_volume(OpenVolumeHandle(m_drive.Letter())) {}

    std::filesystem::path DriveFolder() const {
        std::filesystem::create_directories(TestFolder() / "d");
        return TestFolder() / "d";
    }

    USN Change(WStringView name, DWORD reason = USN_REASON_DATA_EXTEND) {
        return m_journal->Append(HostPathOf(MakeFile(m_drive.Root() + WString(name))), reason);
    }

    bool Enumerate(USN start, const UsnRecordCallback& callback, DWORD reasons = USN_REASON_ANY) {
        return EnumUsnData(m_volume, start, m_journal->Range()->id, callback, m_error, reasons);
    }

    std::shared_ptr<standin::ScriptedJournal> m_journal = std::make_shared<standin::ScriptedJournal>();
    JournalDrive m_drive;
    VolumeHandle m_volume;
    DWORD m_error = 77;
};

TEST_F(Volume, JournalIsDeletedAndCreatedAnew) {
    UsnJournalDataV0 first{};
    UsnJournalDataV0 second{};
    ASSERT_TRUE(QueryUsnJournal(m_volume, first, nullptr));
    const WCHAR drive = m_drive.Letter();
    EXPECT_TRUE(DeleteUsnJournal(drive, nullptr, nullptr, USN_DELETE_FLAG_DELETE));
    EXPECT_FALSE(DeleteUsnJournal(drive, &m_error, nullptr, USN_DELETE_FLAG_DELETE));
    EXPECT_EQ(m_error, 1179U);
    EXPECT_TRUE(CreateUsnJournal(drive, nullptr));
    EXPECT_FALSE(DeleteUsnJournal(drive, nullptr, &first.UsnJournalID, USN_DELETE_FLAG_DELETE));
    ASSERT_TRUE(QueryUsnJournal(m_volume, second, nullptr));
    EXPECT_NE(second.UsnJournalID, first.UsnJournalID);

    EXPECT_FALSE(CreateUsnJournal('Q', &m_error));
    EXPECT_EQ(m_error, 2U);
}

TEST_F(Volume, RecordsArriveInOrderAcrossBatchesAndTheEndIsSuccess) {
    std::vector<USN> written;
    for (int i = 0; i < 300; ++i) {
        written.push_back(Change(WString(200, 'n')));
        Change(TEXT("masked"), USN_REASON_FILE_DELETE);
    }
    std::vector<USN> seen;
    const auto collect = [&](const USN_RECORD& record) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // As a callback that opens files will.
        seen.push_back(record.Usn);
        return true;
    };
    EXPECT_TRUE(Enumerate(written.front(), collect, USN_REASON_DATA_EXTEND));
    EXPECT_EQ(m_error, 0U);
    EXPECT_EQ(seen, written);

    m_error = 77;
    EXPECT_TRUE(Enumerate(m_journal->Range()->next, collect));
    EXPECT_EQ(m_error, 0U);
    EXPECT_EQ(seen, written);
}

TEST_F(Volume, AStoppedOrFailedReadIsNoSuccess) {
    const USN first = Change(TEXT("a"));
    const USN second = Change(TEXT("b"));
    int calls = 0;
    EXPECT_FALSE(Enumerate(first, [&](const USN_RECORD&) { return ++calls == 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_error, 77U);

    m_journal->Purge(second);
    EXPECT_FALSE(Enumerate(first, {}));
    EXPECT_EQ(m_error, 1181U);

    const ScopedFault fault("FSCTL_READ_USN_JOURNAL", ERROR_IO_DEVICE, {.skip = 1});
    EXPECT_FALSE(Enumerate(second, {}));
    EXPECT_EQ(m_error, 1117U);
}

TEST_F(Volume, ARecordLeadsToItsFileWhileThatExists) {
    FILE_ID_DESCRIPTOR id{sizeof id, FileIdType};
    ASSERT_TRUE(Enumerate(Change(TEXT("folder\\file")), [&](const USN_RECORD& record) {
        id.FileId.QuadPart = static_cast<LONGLONG>(record.FileReferenceNumber);
        return true;
    }));
    ScopedHandle file(OpenFileById(m_volume.Get(), &id, FILE_READ_ATTRIBUTES, 3, nullptr, 0));
    const WString name = m_drive.Root().substr(2) + TEXT("folder\\file");  // From the volume's root.
    std::vector<WCHAR> reply(2 + name.size());
    const auto replySize = static_cast<DWORD>(reply.size() * sizeof(WCHAR));
    EXPECT_FALSE(GetFileInformationByHandleEx(file.Get(), FileNameInfo, reply.data(), replySize - 2));
    EXPECT_EQ(GetLastError(), 234U);
    EXPECT_EQ(reply[0], name.size() * sizeof(WCHAR));
    EXPECT_TRUE(GetFileInformationByHandleEx(file.Get(), FileNameInfo, reply.data(), replySize));
    EXPECT_EQ(WString(reply.data() + 2, name.size()), name);

    file.Reset();  // Open without delete sharing, it would keep the file.
    // The new file is made while the old one still exists, so that it cannot be given the old one's number.
    const WString path = m_drive.Root() + TEXT("folder\\file");
    const WString replacement = MakeFile(m_drive.Root() + TEXT("folder\\replacement"));
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    ASSERT_TRUE(MoveFileW(replacement.c_str(), path.c_str()));
    EXPECT_EQ(OpenFileById(m_volume.Get(), &id, FILE_READ_ATTRIBUTES, 3, nullptr, 0), INVALID_HANDLE_VALUE);
}

TEST_F(Volume, ARecordOfADeletedFileLeadsToNoFileThatTookItsNumber) {
    const auto idOf = [](const WString& path) {
        const ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION facts{};
        EXPECT_TRUE(GetFileInformationByHandle(file.Get(), &facts));
        return (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;
    };
    const WString gone = m_drive.Root() + TEXT("gone");
    Change(TEXT("gone"));
    FILE_ID_DESCRIPTOR id{sizeof id, FileIdType};
    id.FileId.QuadPart = static_cast<LONGLONG>(idOf(gone));
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    // The host numbers files by inode and soon gives a freed one again, where NTFS's sequence number would not match.
    bool taken = false;
    for (int i = 0; i < 200 && !taken; ++i) {
        WString name = m_drive.Root() + TEXT("new");
        std::ranges::copy(std::to_string(i), std::back_inserter(name));
        taken = idOf(MakeFile(name)) == static_cast<std::uint64_t>(id.FileId.QuadPart);
    }
    if (!taken) {
        GTEST_SKIP() << "The host's file system gave no new file the deleted one's number";
    }
    const ScopedHandle stale(OpenFileById(m_volume.Get(), &id, FILE_READ_ATTRIBUTES, 3, nullptr, 0));
    EXPECT_FALSE(stale) << "The record led to a file that the journal never saw";
    EXPECT_EQ(GetLastError(), 87U);
}

TEST_F(Volume, FileSystemsAreToldApartByName) {
    FileSystemKind kind{};
    EXPECT_TRUE(GetFileSystemKind(Root()[0], kind));
    EXPECT_EQ(ToUnderlying(kind), 0U);

    OXEL_NEEDS_STANDIN("scripted drives of other file systems");
    const std::pair<WString, unsigned> cases[] = {{TEXT("NTFS"), 0}, {TEXT("FAT32"), 1}, {TEXT("exFAT"), 2}};
    for (const auto& [name, expected] : cases) {
        standin::MapDrive('E', TestFolder(), {.fileSystem = name});
        EXPECT_TRUE(GetFileSystemKind('E', kind));
        EXPECT_EQ(ToUnderlying(kind), expected);
    }
    EXPECT_FALSE(GetFileSystemKind('Q', kind));
}

TEST_F(Volume, FilesWithDataHaveAPlaceOnDisk) {
    const LfaFunctionTable table = standin::RawFileAccess::Table();
    const auto extentsOf = [&](const WString& path) {
        std::pair<std::uint64_t, std::uint32_t> extents{9, 9};
        DriveInfo(&table).GetFileExtents(path.c_str(), extents.first, extents.second);
        return extents;
    };
    const WString small = MakeFile(Root() + TEXT("small"), "x");
    if (!TellsWhereDataLies(small)) {
        GTEST_SKIP() << "Needs " << WhatTellingWhereDataLiesNeeds();
    }
    const WString holes = MakeFile(Root() + TEXT("holes"));
    WriteScattered(holes, 40, 1 << 20);

    EXPECT_THAT(extentsOf(small), testing::Pair(testing::Ne(0U), 1U));
    // Forty runs of data, of which no more than 32 are told.
    EXPECT_THAT(extentsOf(holes), testing::Pair(testing::Ne(extentsOf(small).first), 32U));
    EXPECT_THAT(extentsOf(MakeFile(Root() + TEXT("empty"))), testing::Pair(0U, 0U));
    EXPECT_THAT(extentsOf(Root() + TEXT("missing")), testing::Pair(0U, 0U));
    EXPECT_FALSE(Log().Contains("Error: "));

    const ScopedFault fault("DeviceIoControl", ERROR_INVALID_FUNCTION);
    EXPECT_THAT(extentsOf(small), testing::Pair(0U, 0U));
    EXPECT_TRUE(Log().Contains("Error: DeviceIoControl = 0x1", 5));
}

}  // namespace
}  // namespace oxel::test
