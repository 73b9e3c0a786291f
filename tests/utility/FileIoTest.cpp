#include "standin/portable/Text.h"
#include "standin/siblings/RawFileAccess.h"
#include "standin/windows/Faults.h"
#include "support/DiskImage.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/io/CLFAIoHandleObject.h"
#include "utility/kitCommon/io/CLFAIoObject.h"
#include "utility/kitCommon/io/LfaIo.h"
#include "utility/kitCommon/io/LfaOpen.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel::test {
namespace {

using standin::RawFileAccess;
using standin::ScopedFault;

constexpr Status SUCCESS{0x20FF0000};
constexpr Status OPEN_FAILED{0xE00F0015};

std::string Read(auto& file, std::uint32_t count) {
    std::string bytes(count, '?');
    const std::uint32_t got = file.read(count, bytes.data());
    return got == 0xFFFFFFFF ? "failed" : bytes.substr(0, got);
}

class FileIo : public Fixture {
protected:
    FileIo() {
        for (int i = 0; m_content.size() < 2000; ++i) {
            m_content += std::to_string(1000 + i);
        }
        MakeFile(m_path, m_content);
        Organizer()->Register(ID_INTERFACE_LFA, m_sibling);
        m_lfa.emplace(Organizer(), ID_INTERFACE_LFA);
    }
    ~FileIo() override { EXPECT_EQ(m_handles.LeftOpen(), 0) << m_handles.DescribeOpened(); }

    CLFAIoObject Open(std::uint32_t mode, const BackupReadContext* backup = nullptr) {
        return {&*m_lfa, m_path, Flags<LfaMode>::FromBits(mode), backup, Organizer()};
    }

    ScopedHandle OpenExclusively() {
        return ScopedHandle(CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    const HandleCount m_handles;
    const WString m_path = Root() + TEXT("file");
    std::string m_content;
    RawFileAccess m_sibling;
    std::optional<PluginInterfaceClass> m_lfa;
};

TEST_F(FileIo, EveryBackEndReadsAndSeeksAlike) {
    const auto check = [&](const char* backEnd, auto&& file) {
        SCOPED_TRACE(backEnd);
        EXPECT_EQ(file.size(), 2000U);
        const std::pair<int, std::uint32_t> pieces[] = {{0, 4},     {510, 10},   {512, 1024}, {3, 1700},
                                                        {1990, 15}, {100, 4000}, {1536, 600}, {2000, 10}};
        for (const auto& [start, count] : pieces) {
            ASSERT_EQ(file.lseek(start, FILE_BEGIN), static_cast<std::uint32_t>(start));
            const std::string expected = m_content.substr(start, count);
            EXPECT_EQ(Read(file, count), expected);
            EXPECT_EQ(file.lseek(0, FILE_CURRENT), start + expected.size());
        }
        EXPECT_EQ(file.lseek(-8, FILE_END), 1992U);
        EXPECT_EQ(file.lseek(-4, FILE_CURRENT), 1988U);
        EXPECT_EQ(file.lseek(-2001, FILE_END), 0xFFFFFFFF);
        EXPECT_EQ(Read(file, 4), "1497");
    };
    check("Windows", Open(0));
    check("table", Open(1));
    const BackupReadContext backup = m_sibling.OfferBackup(m_content);
    check("backup", Open(0x80, &backup));
    const ScopedHandle held = OpenExclusively();
    check("handle", CLFAIoHandleObject(nullptr, held.Get(), {}));
    check("handle and table", CLFAIoHandleObject(&*m_lfa, held.Get(), LfaMode::LockOnCertainErrors));
    // Without a file-system driver, a file that another holds with no sharing opens for nobody on Windows.
    OXEL_NEEDS_STANDIN("the raw file access's open despite sharing");
    check("lock", Open(2));
}

TEST_F(FileIo, TheLockBackEndAsksForWholeSectorsOnly) {
    OXEL_NEEDS_STANDIN("the raw file access's open despite sharing");
    Script(ID_INTERFACE_LFA).On(0x200006, [](void*, void* out) {
        auto& table = *static_cast<LfaFunctionTable*>(out) = RawFileAccess::Table();
        table.pfReadFile = [](HANDLE file, void* buffer, DWORD count, DWORD* got, OVERLAPPED*) {
            LARGE_INTEGER position{};
            SetFilePointerEx(file, {}, &position, FILE_CURRENT);
            return BOOL{position.QuadPart % 512 == 0 && count % 512 == 0 &&
                        ReadFile(file, buffer, count, got, nullptr)};
        };
        return OXEL_SUCCESS;
    });
    m_lfa.emplace(Organizer(), ID_INTERFACE_LFA);
    const ScopedHandle held = OpenExclusively();
    CLFAIoObject file = Open(2);
    EXPECT_EQ(Read(file, 700), m_content.substr(0, 700));
    {
        const ScopedFault fault("ReadFile", ERROR_CRC);
        EXPECT_EQ(Read(file, 1), "failed");
    }
    EXPECT_EQ(Read(file, 5000), m_content.substr(700));

    MakeFile(m_path, "");
    file.open();
    EXPECT_EQ(Read(file, 10), "");
}

TEST_F(FileIo, TheLockOpenIsTriedForTheErrorsThatTheModeNames) {
    const std::tuple<std::uint32_t, DWORD, Status> cases[] = {
        {1, 742, SUCCESS}, {1, 802, SUCCESS},   {1, 32, OPEN_FAILED}, {1, 2, Status{0xE0FF000F}}, {2, 32, SUCCESS},
        {2, 2, SUCCESS},   {2, 5, OPEN_FAILED}, {0x10, 5, SUCCESS},   {5, 5, OPEN_FAILED},
    };
    for (const auto& [mode, error, status] : cases) {
        SCOPED_TRACE(testing::Message() << mode << ", " << error);
        const ScopedFault fault("CreateFileW", error);
        CLFAIoObject file = Open(mode);
        EXPECT_EQ(file.GetStatus(), status);
        EXPECT_EQ(file.GetLastError(), status == SUCCESS ? 0 : error);
        EXPECT_EQ(Read(file, 4), status == SUCCESS ? "1000" : "failed");
    }

    const ScopedFault oplock("CreateFileW", 742);
    const ScopedFault lockOpen("OpenDespiteSharing", 32);
    EXPECT_EQ(Open(1).GetLastError(), 32U);
    EXPECT_TRUE(Log().Contains(
        "failed. err=0x2e6 Retry by OpenLockFileW failed. err=0x20 File=" + portable::ToUtf8(m_path), 5));
}

TEST_F(FileIo, TheRegistryCanForbidBreakingAnOplockUnlessTheSiblingWantsIt) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL")), 0);
    constexpr BYTE ZERO[4]{};
    RegSetValueExW(key.Get(), TEXT("RetryOpenLockFileIfErrorCannotBreakOplock"), 0, REG_DWORD, ZERO, sizeof ZERO);

    const ScopedFault fault("CreateFileW", 802);
    EXPECT_EQ(Open(1).GetLastError(), 802U);
    LfaOpenHolder holder{.table = RawFileAccess::Table()};
    EXPECT_EQ(CreateFileWOplock(holder, m_path.c_str(), GENERIC_READ, 7), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 802U);

    Script(ID_INTERFACE_LFA).On<WCHAR, bool>(0x200007, [&](WCHAR& path, bool& wanted) {
        wanted = m_path == &path;
        return OXEL_ERR_FAIL;
    });
    EXPECT_EQ(Open(1).GetStatus(), SUCCESS);
}

TEST_F(FileIo, ModesLimitWhatIsOpened) {
    const ScopedHandle held = OpenExclusively();
    for (const std::uint32_t mode : {5, 0x100}) {
        CLFAIoObject file = Open(mode);
        FILETIME written{};
        EXPECT_TRUE(file.getFileTime(nullptr, nullptr, &written));
        EXPECT_GT(written.dwHighDateTime, 0x01D00000U);
        EXPECT_EQ(file.AttributesAtOpen(), 0x20U);
        EXPECT_EQ(file.GetStatus(), SUCCESS);
        EXPECT_EQ(Read(file, 1), "failed");
        EXPECT_EQ(file.GetStatus(), Status{0xE0FF0009});
    }
    const CLFAIoObject unopened(nullptr, m_path, LfaMode::NoAccess);
    EXPECT_EQ(unopened.GetStatus(), SUCCESS);
    EXPECT_FALSE(unopened.IsOpen());

    CLFAIoObject nothing = Open(0x80);
    EXPECT_EQ(nothing.GetStatus(), OPEN_FAILED);
    EXPECT_EQ(nothing.GetLastError(), 0xE0FF0001);
    EXPECT_EQ(nothing.size(), 0xFFFFFFFF);
    EXPECT_EQ(nothing.GetStatus(), Status{0xE0FF000B});
    EXPECT_EQ(nothing.lseek(0, FILE_BEGIN), 0xFFFFFFFF);
    EXPECT_EQ(nothing.GetStatus(), Status{0xE00F000A});
    EXPECT_FALSE(nothing.setattr(0));
    EXPECT_EQ(nothing.GetStatus(), Status{0xE0FF000C});
}

TEST_F(FileIo, ASiblingThatFillsNoTableIsNotCalledThrough) {
    auto& requests = Script(ID_INTERFACE_LFA);
    std::vector<std::uint32_t> headers;
    requests.On(0x200006, [&](void*, void* out) {
        headers.push_back(static_cast<LfaFunctionTable*>(out)->headerTag);
        return OXEL_SUCCESS;
    });
    m_lfa.emplace(Organizer(), ID_INTERFACE_LFA);
    EXPECT_EQ(Open(2).size(), 2000U);
    EXPECT_EQ(CLFAIoHandleObject(&*m_lfa, OpenExclusively().Get(), {}).size(), 2000U);
    EXPECT_THAT(headers, testing::ElementsAre(104, 0));
}

TEST_F(FileIo, HugeSizesHaveTheTopBitSet) {
    std::filesystem::resize_file(HostPathOf(m_path), 5ULL << 30);
    EXPECT_EQ(Open(0).size(), 0xC0000000);
    EXPECT_EQ(Open(1).size(), 0xC0000000);
    EXPECT_EQ(Open(0).lseek(INT32_MIN, FILE_BEGIN), 0x80000000);
}

TEST_F(FileIo, WritableBackEndsWriteAndTruncate) {
    const LfaFunctionTable table = RawFileAccess::Table();
    OxelIo windows(m_path);
    LfaIo lfa(table, m_path, LfaMode::Read);
    for (OxelIo* io : {&windows, static_cast<OxelIo*>(&lfa)}) {
        MakeFile(m_path, "0123456789");
        io->open(GENERIC_WRITE);
        EXPECT_EQ(io->write(2, "ab"), 2U);
        if (HasStandin()) {  // A seek that fails needs an injected fault.
            const ScopedFault fault("SetFilePointerEx", ERROR_SEEK);
            EXPECT_EQ(io->truncate(5), 0xFFFFFFFF);
        }
        EXPECT_EQ(io->truncate(5), 0U);
        EXPECT_EQ(ContentOf(m_path), "ab234");
        EXPECT_TRUE(io->setattr(io->getattr() ^ FILE_ATTRIBUTE_HIDDEN));
        EXPECT_EQ(io->getattr(), io == &windows ? 0x22U : 0x20U);
        io->close();
    }
}

TEST_F(FileIo, FailedBackupDataGivesWayToTheFileOnce) {
    const BackupReadContext backup = m_sibling.OfferBackup("backup data");
    CLFAIoObject file = Open(1, &backup);
    CLFAIoObject unlucky = Open(1, &backup);
    EXPECT_EQ(file.GetStatus(), SUCCESS);
    EXPECT_EQ(Read(file, 4), "back");

    Script(ID_INTERFACE_LFA).Answer(44221, OXEL_ERR_FAIL);
    EXPECT_EQ(Read(file, 4), "1001");
    EXPECT_EQ(file.GetStatus(), SUCCESS);
    EXPECT_EQ(file.size(), 2000U);

    // Another that shares nothing holds the file now, so that it cannot be opened in the backup data's place.
    file.close();
    const ScopedHandle held = OpenExclusively();
    ASSERT_TRUE(held);
    EXPECT_EQ(Read(unlucky, 4), "failed");
    EXPECT_EQ(Read(unlucky, 4), "failed");
    EXPECT_EQ(unlucky.size(), 11U);
    EXPECT_EQ(Log().Count("reopenIfBackupRead failed m_Status = 0xe00f0015", 3), 1U);
}

TEST_F(FileIo, BareHandlesAreClosedAsTheyWereOpened) {
    LfaOpenHolder holder;
    GetLfaFunctionTable(holder, &*m_lfa);
    LfaLongFunctionTable longTable{.pfCreateFileW = holder.table.pfCreateFileW,
                                   .pfCloseHandle = [](HANDLE) { return FALSE; },
                                   .pfOpenLockFileW = holder.table.pfOpenLockFileW,
                                   .pfCloseLockFile = CloseHandle};
    LfaTableRef reference{.table = &longTable};
    const ScopedFault fault("CreateFileW", 802, {.times = 1});
    EXPECT_TRUE(CloseLfaHandle(reference, CreateFileWOplock(reference, m_path.c_str(), GENERIC_READ, 7)));
    EXPECT_TRUE(reference.openedWithLock);

    const DiskImage disk(m_path, TEXT('A'));
    std::string sector(512, 0);
    DWORD got = 0;
    EXPECT_TRUE(CreateFileWOplockHelper(holder, sector.data(), 512, &got, TEXT("\\\\.\\PhysicalDrive0")));
    EXPECT_EQ(sector, m_content.substr(0, 512));
    EXPECT_FALSE(CreateFileWOplockHelper(holder, sector.data(), 512, &got, TEXT("\\\\.\\PhysicalDrive1")));

    GetLfaFunctionTable(holder, nullptr);
    EXPECT_TRUE(Log().Contains("LFA interface is NULL or not ready. pLfaInterface=0", 5));
    EXPECT_FALSE(CreateFileWOplockHelper(holder, sector.data(), 512, &got, TEXT("\\\\.\\PhysicalDrive0")));
    HANDLE file = CreateFileWOplock(holder, m_path.c_str(), GENERIC_READ, 7);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseLfaHandle(holder, file));
}

TEST_F(FileIo, TheDenyListsAreKeptApart) {
    const auto send = [&](CommandId command, DenyRecord record) { return m_lfa->CallFunc(command, &record); };
    EXPECT_EQ(send(44225, {.asyncList = true, .path = TEXT("a")}), SUCCESS);
    EXPECT_EQ(send(44225, {.eventList = true, .path = TEXT("b")}), SUCCESS);
    EXPECT_EQ(send(44226, {.eventList = true, .path = TEXT("a")}), SUCCESS);
    EXPECT_EQ(send(44227, {.eventList = true}), SUCCESS);
    EXPECT_TRUE(m_sibling.IsDenied(TEXT("a")));
    EXPECT_FALSE(m_sibling.IsDenied(TEXT("b")));
}

TEST_F(FileIo, TheNativeOpenReportsAsCreateFileDoes) {
    const auto errorOf = [](const WCHAR* path, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
        HANDLE file = OpenLockFileW(path, GENERIC_READ, 7, nullptr, disposition, flags, nullptr);
        const DWORD error = GetLastError();
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, error == 0);
        CloseLockFile(file);
        return error;
    };
    // On Windows a fault reaches the native call once the module has looked it up again.
    const auto errorOfFailed = [&](DWORD failure) {
        const ScopedFault fault("NtCreateFile", failure);
        InitOpenLockFile();
        return errorOf(m_path.c_str());
    };
    const WString created = Root() + TEXT("new");
    EXPECT_EQ(errorOf(m_path.c_str(), 6), 0U);
    EXPECT_EQ(errorOf(created.c_str(), 0), 2U);
    EXPECT_EQ(errorOf(created.c_str(), CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE), 0U);
    EXPECT_EQ(errorOf(created.c_str()), 2U);
    EXPECT_EQ(errorOf(TEXT("C:\\Windows")), 5U);
    EXPECT_EQ(errorOf(TEXT("C:\\Windows"), OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS), 0U);
    EXPECT_EQ(errorOf(nullptr), 87U);
    EXPECT_EQ(errorOf(WString(65536, 'x').c_str()), 206U);
    EXPECT_EQ(errorOfFailed(742), 742U);  // It comes with a handle, which must not leak.
    EXPECT_EQ(errorOfFailed(802), 802U);
    {
        const ScopedFault fault("GetProcAddress", ERROR_PROC_NOT_FOUND, {.skip = 4});
        InitOpenLockFile();
        EXPECT_EQ(errorOf(m_path.c_str()), 575U);
    }
    InitOpenLockFile();

    OXEL_SKIP_UNDER_WINE(
        "RtlDosPathNameToNtPathName_U and RtlNtStatusToDosError as Windows does: it takes a name too "
        "long for a native path (161, not 3), and gives STATUS_WAIT_FOR_OPLOCK no error (317, not 765)");
    EXPECT_EQ(errorOf(WString(65535, 'x').c_str()), 3U);
    EXPECT_EQ(errorOfFailed(765), 765U);  // It too comes with a handle.
    InitOpenLockFile();
}

}  // namespace
}  // namespace oxel::test
