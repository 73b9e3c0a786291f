/*
 * Tests how the module imports what a rescue disk left on the system drive: two partition maps and
 * an XML report per session folder. The fixture writes the maps and lists the folders in a
 * scripted enumeration; a test then adds sessions, starts the module and usually sends the event
 * that sets off the import. What reaches the action manager is recorded, and tests compare that
 * record with the returned status, the log and the stored session name. Owner and rights of the
 * files decide whether they are read, so rights are altered only after the last session is added.
 * One test checks the access rule alone, on lists built in memory.
 */
#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <tuple>

#include <aclapi.h>
#include <windows.h>

#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/services/Enumeration.h"
#include "platform/enumeration/WideJson.h"
#include "scanmanager/rescuedisk/AdministratorsOnly.h"
#include "scanmanager/rescuedisk/RescueDiskLog.h"
#include "standin/portable/Text.h"
#include "support/AdministratorsFiles.h"
#include "support/KeptSecurity.h"
#include "support/ModuleFixture.h"
#include "support/OwnSystemDrive.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "support/TimeZone.h"
#include "support/siblings/ScriptedEnumeration.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// What the action manager was told.
struct Imported {
    // The record is copied as a struct, so its pointers still lead to the sender's memory; path
    // and backup are strings made while the request is being handled. Compare those two, not the
    // record's pointers, once the call has returned.
    KoraScanParameter record;
    WString path;
    WString backup;
    std::string trackingId;
};

// Nothing is escaped, so names and content must already be valid XML text. That is what lets Tag
// calls nest, and it means a path with an ampersand would break the report or map.
std::string Tag(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

/// Where the module looks for what a rescue disk left: on the system drive, as the module found it when it loaded.
WString RescueDiskFolder() {
    // The path keeps its last backslash, so callers append names directly and OwnsTheSystemDrive
    // can compare it as a prefix.
    WString folder;
    EXPECT_TRUE(GetFullEnvVarString(TEXT("%SYSTEMDRIVE%\\QVRescueDisk\\"), folder, false));
    return folder;
}

// The defaults describe one complete entry, which lies on the partition that the fixture maps and
// has a backup that exists; a test names only the fields it varies. Designated initializers must
// follow the order of declaration, so moving a field breaks the tests that set several.
struct Entry {
    std::string file = "a.exe";
    std::string dir = "/mnt/sda2/Users/x/";
    std::string backupDir = "/mnt/sda2/bak/";
    std::string backupFile = "a.bak";
    std::string result = "Deleted";
    std::string majorType = "Trojan";
    std::string minorType{};

    // The detection name is derived from the file: the default a.exe is reported as Test.a.exe.
    std::string Xml() const {
        return Tag("Entry", Tag("SrcFile", file) + Tag("SrcDir", dir) + Tag("BakFile", backupFile) +
                                Tag("BakDir", backupDir) + Tag("DetectName", "Test." + file) + Tag("Result", result) +
                                Tag("ResultCode", "0") + Tag("MajorType", majorType) + Tag("MinorType", minorType));
    }
};

std::string Report(const std::vector<Entry>& entries) {
    std::string xml;
    for (const Entry& entry : entries) {
        xml += entry.Xml();
    }
    return "<?xml version='1.0' encoding='UTF-8'?>" + Tag("RescueDiskQuarantineReport", xml);
}

// Puts a decoy disk before the wanted one, with a path that is one character longer. With
// /mnt/sda2 the decoy is /mnt/sda20, so a lookup that takes the first disk, or compares paths
// loosely, gives a wrong drive.
std::string Mapping(const std::string& diskId, const std::string& index, const std::string& path) {
    const auto disk = [](const std::string& id, const std::string& partition) {
        return Tag("Disk", Tag("DiskID", id) + Tag("Partitions", Tag("Partition", partition)));
    };
    return Tag("Mapping", disk("1", Tag("Index", "1") + Tag("Path", path + "0")) +
                              disk(diskId, Tag("Index", index) + Tag("Path", path)));
}

class RescueDiskTest : public ModuleFixture {
protected:
    // The members are ready when this body runs, so m_folder already tells whether the drive
    // belongs to the test. If it does not, nothing may be written, since other tests share that
    // drive.
    RescueDiskTest() {
        Organizer()->Register(ID_INTERFACE_ENUM, m_enumeration);
        if (!OwnsTheSystemDrive()) {
            return;  // SetUp skips
        }
        MakeFile(Folder() + TEXT("QVWindowsPartitionMapping.xml"), Mapping("1A", "2", Partition()));
        MakeFile(Folder() + TEXT("QVLinuxPartitionMapping.xml"), Mapping("1a", "02", "/mnt/sda2"));
        MakeFile(Root() + TEXT("bak\\a.bak"), "quarantined");
        ListFolder(Folder() + TEXT("Session"));
    }

    // The drive is checked first, as Give changes the owner and rights of real files. If Give
    // fails, KeptSecurity is tried where it is possible, and Give must then succeed, or every
    // expectation about owners would rest on rights that were not kept.
    void SetUp() override {
        if (!OwnsTheSystemDrive()) {
            OXEL_NEEDS_STANDIN(OWN_SYSTEM_DRIVE);
        } else if (!AdministratorsFiles::Give(HostPathOf(Folder()))) {
            if (!KeptSecurity::Possible()) {
                OXEL_NEEDS_STANDIN(AdministratorsFiles::WhatGiveNeeds());
            }
            m_kept.emplace(Folder());  // the system keeps no owner: the test keeps them, as the system would
            if (!AdministratorsFiles::Give(HostPathOf(Folder()))) {
                GTEST_FAIL() << "The folder's owner and rights are not kept";
            }
        }
    }

    /// The module reads %SYSTEMDRIVE% as it loads; on Windows a program started for these tests alone is given one of
    /// its own before that, else it is the machine's drive C, which every test shares.
    static constexpr const char* OWN_SYSTEM_DRIVE =
        "a system drive of the test's own, given to a program started for "
        "the rescue disk's tests alone";

    // The appended backslash makes the drive match as a whole folder name: X:\own1 does not match
    // X:\own10\QVRescueDisk\. The test for an empty drive comes first, because the prefix would
    // otherwise be a lone backslash.
    bool OwnsTheSystemDrive() const {
        return m_folder.starts_with(Root()) ||
               (!OwnSystemDrive().empty() && m_folder.starts_with(OwnSystemDrive() + TEXT('\\')));
    }

    const WString& Folder() const { return m_folder; }
    WString Sessions() const { return Folder() + TEXT("Session\\"); }

    /// The Windows path of the partition that the maps give, as the rescue disk writes it: without a last backslash.
    std::string Partition() const { return portable::ToUtf8(WStringView(Root()).substr(0, Root().size() - 1)); }

    /// In the log's text.
    static std::string Narrow(const WString& path) { return portable::ToUtf8(path); }

    // The enumeration is scripted and takes its folders from here, not from the disk, so a folder
    // has to be both made and listed.
    void ListFolder(const WString& path) {
        Json::Value folder;
        folder["Type"] = "folder";
        folder["FilePath"] = ToJsonText(path);
        m_enumeration.AddObject("folder", folder);
    }

    // Rights are given after the report is written, so that they cover the new file too. Each call
    // does this for the whole session folder again, which is why a test must not alter rights
    // between two calls.
    void AddSession(const WString& name, const std::string& report) {
        MakeFile(Sessions() + name + TEXT("\\quarantine_report.xml"), report);
        std::ignore = AdministratorsFiles::Give(HostPathOf(Sessions()));  // SetUp saw whether it is kept
        ListFolder(Sessions() + name);
    }

    std::vector<WString> ImportedPaths() const {
        std::vector<WString> paths;
        for (const Imported& imported : m_imported.All()) {
            paths.push_back(imported.path);
        }
        return paths;
    }

    // The status is that of the import: success is 0x20FF0000, while a folder that is refused or a
    // map that cannot be used comes back as an error.
    static Status ProductReady() { return SendEvent(0x1000200D); }

    // Declared before m_kept, and therefore destroyed after it.
    const AdministratorsFiles m_administrators;
    const WString m_folder = RescueDiskFolder();
    std::optional<KeptSecurity> m_kept;
    ScriptedEnumeration m_enumeration;
    // Runs inside the request, while its pointers are valid, and turns the location, backup path
    // and tracking id into strings of the test's own.
    Recording<Imported>& m_imported =
        Script(ID_INTERFACE_ACTION_MANAGER).Record<KoraActionRequest>(39101, [](const KoraActionRequest& action) {
            const KoraScanParameter& record = *action.records;
            return Imported{record, record.resource.pwszLocation, record.pwszBackupPath, action.request->trackingId};
        });
};

// Names are compared as text, not as dates: 2023-10-5 sorts before 2023-2-5 because 1 comes before
// 2, so October is imported first and February is the name that gets stored.
TEST_F(RescueDiskTest, ImportsEachSessionOnceInTheOrderOfTheNames) {
    AddSession(TEXT("2023-2-5-10-0-0"), Report({{.file = "february.exe"}}));
    AddSession(TEXT("2023-10-5-10-0-0"), Report({{.file = "october.exe"}, {.file = "\xC3\xA4.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});
    // The event may come again in the same run. The second one succeeds and imports nothing, as
    // the three paths below show.
    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(),
                ElementsAre(Root() + TEXT("Users\\x\\october.exe"), Root() + TEXT("Users\\x\\\u00E4.exe"),
                            Root() + TEXT("Users\\x\\february.exe")));
    EXPECT_EQ(Config().Find<WString>(0x02820018), TEXT("2023-2-5-10-0-0"));

    // A later life of the module reads the log again, as a fresh load does, and finds only what came since.
    UnloadModule();
    // The new name sorts after the stored 2023-2-5-10-0-0, so it counts as new; the total rises
    // from three to four.
    AddSession(TEXT("2023-3-1-10-0-0"), Report({{.file = "march.exe"}}));
    StartModule();
    EXPECT_EQ(ProductReady(), Status{0x20FF0000});
    EXPECT_EQ(m_imported.Size(), 4U);
    EXPECT_EQ(ImportedPaths().back(), Root() + TEXT("Users\\x\\march.exe"));
    EXPECT_EQ(Config().Find<WString>(0x02820018), TEXT("2023-3-1-10-0-0"));
}

TEST_F(RescueDiskTest, ReportsAnEntryAsADetectionWithItsBackupInQuarantine) {
    // The sign follows the POSIX rule, where a negative offset lies east of Greenwich, so this
    // zone is two hours ahead of UTC. The session name 2023-1-5-10-0-7 is local time and means
    // 08:00:07 UTC, which is 1672905607.
    const bool ownZone = UseTimeZone("TEST-2");
    // Three entries cover three outcomes: a success, a failure to delete whose minor type marks a
    // system clean, and an unknown result whose backup file does not exist. The major types differ
    // in letter case as well.
    AddSession(TEXT("2023-1-5-10-0-7"),
               Report({{.result = "Cleaned", .majorType = "Joke"},
                       {.result = "Unable to delete", .majorType = "virus", .minorType = "X_SystemClean"},
                       {.backupFile = "missing.bak", .result = "Ignored"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    const std::vector<Imported> imported = m_imported.All();
    ASSERT_EQ(imported.size(), 3U);
    const KoraScanParameter& cleaned = imported[0].record;
    EXPECT_EQ(imported[0].trackingId, "00000002-000D-0000-0000-000000000001");
    // The backup is copied to another place, so the path must differ from the reported one while
    // the content stays the same.
    EXPECT_NE(imported[0].backup, Root() + TEXT("bak\\a.bak"));
    EXPECT_EQ(ContentOf(imported[0].backup), "quarantined");
    if (ownZone) {  // else the session's name is read in the machine's zone
        EXPECT_EQ(cleaned.tScanTime, 1672905607);
    }
    EXPECT_EQ(cleaned.flag.Bits(), 0x8000U);
    EXPECT_EQ(cleaned.threat.type, ThreatType{106});
    EXPECT_EQ(WString(cleaned.threat.wszName), TEXT("Test.a.exe"));
    EXPECT_EQ(cleaned.result.nAction, ActionCode{3});
    EXPECT_EQ(cleaned.result.nActionResult, Status{0x200F0001});
    EXPECT_EQ(cleaned.result.nSuggestedAction, ActionCode{15});

    const KoraScanParameter& systemClean = imported[1].record;
    EXPECT_EQ(systemClean.threat.type, ThreatType{0});
    EXPECT_EQ(systemClean.resource.flags.Bits(), 0x4U);
    // "Unable to delete" gives a failed result and another suggested action, where the cleaned
    // entry above has a success status.
    EXPECT_EQ(systemClean.result.nActionResult, Status{0xE0FF0001});
    EXPECT_EQ(systemClean.result.nSuggestedAction, ActionCode{4});

    // With no file to copy, the path from the report is passed on unchanged and the entry is still
    // imported. The unknown result word becomes action 0 and is logged.
    EXPECT_EQ(imported[2].backup, Root() + TEXT("bak\\missing.bak"));
    EXPECT_EQ(imported[2].record.result.nAction, ActionCode{0});
    EXPECT_TRUE(Log().Contains("Ignored is not in the defined set.", 5));
}

TEST_F(RescueDiskTest, BackupNameCannotLeadOutOfTheQuarantineFolder) {
    // Read from C:\a\b the name reaches a real file; written from the quarantine folder it would land beside that.
    MakeFile(Root() + TEXT("a\\b\\keep"));
    MakeFile(Root() + TEXT("a\\planted"), "hostile");
    const std::string a = Narrow(Root() + TEXT("a\\"));
    AddSession(TEXT("2023-1-1-0-0-0"), Report({{.backupDir = a + "b\\", .backupFile = "../planted"},
                                               {.backupDir = a, .backupFile = "planted:stream"},
                                               {.backupDir = a + "b\\", .backupFile = ".."}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    ASSERT_EQ(m_imported.Size(), 3U);
    for (const Imported& imported : m_imported.All()) {
        EXPECT_TRUE(imported.backup.starts_with(Root() + TEXT("a\\")));
    }
    EXPECT_TRUE(Log().Contains("failed!!!, GetLastError() = 0x7b", 5));
}

// A bad report costs only its own session and a bad entry only itself: of three sessions, just
// second.exe arrives.
TEST_F(RescueDiskTest, MalformedReportsAndEntriesAreLoggedAndSkipped) {
    std::string deep;
    for (int level = 0; level < 200'000; ++level) {
        // Each round opens an element and hides its end tag in a comment, so 200,000 elements stay
        // nested. Counting end tags as text would find them balanced, and a parser that recurses
        // per level could exhaust the stack.
        deep += "<a><!--</a>-->";
    }
    AddSession(TEXT("2023-1"), "<RescueDiskQuarantineReport><Entry>");
    AddSession(TEXT("2023-2"), deep);
    // An empty Result is treated like a missing one, and the entry after it must still be read.
    AddSession(TEXT("2023-3"), Report({{.file = "first.exe", .result = ""}, {.file = "second.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(Root() + TEXT("Users\\x\\second.exe")));
    const std::string failed = "Fail to parse rescue disk detection report: " + Narrow(Sessions());
    EXPECT_TRUE(Log().Contains(failed + "2023-1\\", 3));
    EXPECT_TRUE(Log().Contains(failed + "2023-2\\", 3));
    EXPECT_TRUE(Log().Contains("Tag Result is missing, or empty!!", 3));
}

TEST_F(RescueDiskTest, AnEntryThatHasNoWindowsPathIsSkipped) {
    const std::string partitions = Tag("Partition", Tag("Index", "2") + Tag("Path", "/mnt/sda2")) +
                                   Tag("Partition", Tag("Index", "3") + Tag("Path", "/mnt/sdb1"));
    MakeFile(Folder() + TEXT("QVLinuxPartitionMapping.xml"),
             Tag("Mapping", Tag("Disk", Tag("DiskID", "1a") + Tag("Partitions", partitions))));
    AddSession(TEXT("2023-1"), Report({{.file = "unmapped.exe", .dir = "/mnt/sdb1/Users/x/"},
                                       {.file = "elsewhere.exe", .dir = "/media/"},
                                       {.file = "relative.exe", .backupDir = "bak/"},
                                       {.file = "kept.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(Root() + TEXT("Users\\x\\kept.exe")));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: Users\\x\\unmapped.exe", 3));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: /media/elsewhere.exe", 3));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: bak/a.bak", 3));
}

// Covers four cases: a folder that everybody may write, a report owned by someone else, an
// untouched session, and a report that its group may write. Only the third is imported.
TEST_F(RescueDiskTest, OnlySessionsThatNoneButTheAdministratorsCouldWriteAreImported) {
    AddSession(TEXT("2023-1"), Report({{.file = "open.exe"}}));
    AddSession(TEXT("2023-2"), Report({{.file = "foreign.exe"}}));
    AddSession(TEXT("2023-3"), Report({{.file = "kept.exe"}}));
    AddSession(TEXT("2023-4"), Report({{.file = "shared.exe"}}));
    if (!AdministratorsFiles::GiveToAnotherUser(HostPathOf(Sessions() + TEXT("2023-2\\quarantine_report.xml")))) {
        GTEST_SKIP() << "Only root, or on Windows a holder of the restore privilege, may give a file to another user.";
    }
    AdministratorsFiles::LetWrite(HostPathOf(Sessions() + TEXT("2023-1")), OtherWriters::Everybody, true);
    AdministratorsFiles::LetWrite(HostPathOf(Sessions() + TEXT("2023-4\\quarantine_report.xml")), OtherWriters::Group,
                                  true);
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(Root() + TEXT("Users\\x\\kept.exe")));
    // The refused 2023-4 does not move the stored name forward; it stays at the last session that
    // was really imported.
    EXPECT_EQ(Config().Find<WString>(0x02820018), TEXT("2023-3"));
    EXPECT_TRUE(Log().Contains(
        "Writable by others than SYSTEM and the Administrators: " + Narrow(Sessions() + TEXT("2023-1")), 5));
    EXPECT_TRUE(Log().Contains("Owned by another than SYSTEM or the Administrators: " +
                                   Narrow(Sessions() + TEXT("2023-2\\quarantine_report.xml")),
                               5));
    EXPECT_TRUE(
        Log().Contains("The rescue disk session is not the administrators' alone, and is not imported: 2023-4", 5));
}

// Opens the folder, the Linux map and the session folder to others one after the other, and closes
// each before the next, so that every failure has a single cause. Each attempt uses a new
// RescueDiskLog, and the last one, with all closed again, imports the session: the refusals left
// nothing that marks it as done.
TEST_F(RescueDiskTest, ARescueDiskFolderThatOthersMayChangeIsNotImported) {
    const std::filesystem::path folder = HostPathOf(Folder());
    const std::filesystem::path linuxMap = HostPathOf(Folder() + TEXT("QVLinuxPartitionMapping.xml"));
    AddSession(TEXT("2023-1"), Report({{}}));
    StartModule();

    AdministratorsFiles::LetWrite(folder, OtherWriters::Everybody, true);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF000B});
    EXPECT_TRUE(Log().Contains("The rescue disk folder is not the administrators' alone. Nothing is imported.", 5));
    AdministratorsFiles::LetWrite(folder, OtherWriters::Everybody, false);
    AdministratorsFiles::LetWrite(linuxMap, OtherWriters::Group, true);
    // A map that others may write gives the same status as a missing one, unlike the folder
    // itself, which gives 0xE0FF000B.
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF0012});
    EXPECT_THAT(ImportedPaths(), IsEmpty());

    AdministratorsFiles::LetWrite(linuxMap, OtherWriters::Group, false);
    const std::filesystem::path sessions = HostPathOf(Sessions());
    AdministratorsFiles::LetWrite(sessions, OtherWriters::Everybody, true);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF000B});
    EXPECT_TRUE(
        Log().Contains("The rescue disk session folder is not the administrators' alone. Nothing is imported.", 5));
    EXPECT_THAT(ImportedPaths(), IsEmpty());

    AdministratorsFiles::LetWrite(sessions, OtherWriters::Everybody, false);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0x20FF0000});
    EXPECT_EQ(m_imported.Size(), 1U);
}

/// Needs no files that the administrators own, so it runs where the system keeps none, as Wine does not.
class ForeignRescueDiskTest : public RescueDiskTest {
protected:
    // Leaves out the base class's Give, so the folder's owner is whatever the test sets.
    void SetUp() override {
        if (!OwnsTheSystemDrive()) {
            OXEL_NEEDS_STANDIN(OWN_SYSTEM_DRIVE);
        }
    }
};

TEST_F(ForeignRescueDiskTest, AFolderThatAnotherOwnsIsNotImported) {
    AddSession(TEXT("2023-1"), Report({{}}));
    if (!AdministratorsFiles::GiveToAnotherUser(HostPathOf(Folder()))) {
        GTEST_SKIP() << "Only root, or on Windows a holder of the restore privilege, may give a file to another user.";
    }
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0xE0FF000B});

    EXPECT_THAT(ImportedPaths(), IsEmpty());
    EXPECT_TRUE(Log().Contains("Owned by another than SYSTEM or the Administrators: " + Narrow(Folder()), 5));
    EXPECT_TRUE(Log().Contains("The rescue disk folder is not the administrators' alone. Nothing is imported.", 5));
}

/// Made by the list itself, as no file here can carry every right.
TEST(RescueDiskTrust, AnyRightThatChangesTheFileOrWhoMayIsTheAdministratorsAlone) {
    using Sid = std::unique_ptr<void, decltype(&FreeSid)>;
    // The authority is taken by value because the Windows macros are brace lists, which need a
    // typed object to fill, and the call wants its address. Count says how many of the two numbers
    // are used: Everyone has one, the Administrators group two.
    const auto sid = [](SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second) {
        PSID made = nullptr;
        EXPECT_TRUE(AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &made));
        return Sid(made, FreeSid);
    };
    const Sid everyone = sid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0);
    const Sid system = sid(SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID, 0);
    const Sid administrators = sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    // Builds a list in which SYSTEM and the Administrators hold every right and Everyone holds
    // only the rights passed in, so the answer depends on those alone. SetEntriesInAclW allocates
    // the list, which has to be released with LocalFree.
    const auto mayWrite = [&](DWORD othersRights) {
        const auto grant = [](DWORD rights, const Sid& whom) {
            return EXPLICIT_ACCESS_W{
                rights,
                SET_ACCESS,
                0,
                {nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, TRUSTEE_IS_GROUP, static_cast<WCHAR*>(whom.get())}};
        };
        std::array entries{grant(GENERIC_ALL, system), grant(GENERIC_ALL, administrators),
                           grant(othersRights, everyone)};
        ACL* acl = nullptr;
        EXPECT_EQ(SetEntriesInAclW(entries.size(), entries.data(), nullptr, &acl), DWORD{ERROR_SUCCESS});
        const bool result = AnotherMayWrite(acl);
        LocalFree(acl);
        return result;
    };

    // Each right is tried alone beside a read right, so a missing one in the check shows up by its
    // own value. DELETE and FILE_DELETE_CHILD allow a file to be replaced; WRITE_DAC and
    // WRITE_OWNER let the holder grant himself the rest.
    for (const DWORD right : std::initializer_list<DWORD>{FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_WRITE_EA,
                                                          FILE_DELETE_CHILD, FILE_WRITE_ATTRIBUTES, DELETE, WRITE_DAC,
                                                          WRITE_OWNER, GENERIC_WRITE, GENERIC_ALL}) {
        EXPECT_TRUE(mayWrite(FILE_READ_DATA | right)) << std::hex << right;
    }
    EXPECT_FALSE(mayWrite(FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE | GENERIC_READ));
    // In Windows a null list means no protection at all, so everyone may write; it must not be
    // read as an empty list, which grants nothing.
    EXPECT_TRUE(AnotherMayWrite(nullptr));
}

TEST_F(RescueDiskTest, WithoutAPartitionMapNoSessionIsRead) {
    AddSession(TEXT("2023-1"), Report({{}}));
    // One map alone is not enough: a Linux path is first matched to a disk and partition, and only
    // the Windows map gives these a drive.
    std::filesystem::remove(HostPathOf(Folder() + TEXT("QVLinuxPartitionMapping.xml")));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0xE0FF0012});

    EXPECT_THAT(ImportedPaths(), IsEmpty());
}

}  // namespace
}  // namespace oxel::test
