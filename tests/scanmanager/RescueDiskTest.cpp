#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <aclapi.h>

#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/services/Enumeration.h"
#include "platform/enumeration/WideJson.h"
#include "scanmanager/rescuedisk/AdministratorsOnly.h"
#include "scanmanager/rescuedisk/RescueDiskLog.h"
#include "standin/windows/Accounts.h"
#include "support/ModuleFixture.h"
#include "support/TestFiles.h"
#include "support/siblings/ScriptedEnumeration.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const WString SESSIONS = TEXT("C:\\QVRescueDisk\\Session\\");

/// What the action manager was told.
struct Imported {
    KoraScanParameter record;
    WString path;
    WString backup;
    std::string trackingId;
};

std::string Tag(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

struct Entry {
    std::string file = "a.exe";
    std::string dir = "/mnt/sda2/Users/x/";
    std::string backupDir = "/mnt/sda2/bak/";
    std::string backupFile = "a.bak";
    std::string result = "Deleted";
    std::string majorType = "Trojan";
    std::string minorType{};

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

std::string Mapping(const std::string& diskId, const std::string& index, const std::string& path) {
    const auto disk = [](const std::string& id, const std::string& partition) {
        return Tag("Disk", Tag("DiskID", id) + Tag("Partitions", Tag("Partition", partition)));
    };
    return Tag("Mapping", disk("1", Tag("Index", "1") + Tag("Path", path + "0")) +
                              disk(diskId, Tag("Index", index) + Tag("Path", path)));
}

class RescueDiskTest : public ModuleFixture {
protected:
    RescueDiskTest() {
        umask(S_IWGRP | S_IWOTH);  // so that only the owner may write what is made here
        Organizer()->Register(ID_INTERFACE_ENUM, m_enumeration);
        MakeFile(TEXT("C:\\QVRescueDisk\\QVWindowsPartitionMapping.xml"), Mapping("1A", "2", "C:"));
        MakeFile(TEXT("C:\\QVRescueDisk\\QVLinuxPartitionMapping.xml"), Mapping("1a", "02", "/mnt/sda2"));
        MakeFile(TEXT("C:\\bak\\a.bak"), "quarantined");
        ListFolder(TEXT("C:\\QVRescueDisk\\Session"));
    }

    void ListFolder(const WString& path) {
        Json::Value folder;
        folder["Type"] = "folder";
        folder["FilePath"] = ToJsonText(path);
        m_enumeration.AddObject("folder", folder);
    }

    void AddSession(const WString& name, const std::string& report) {
        MakeFile(SESSIONS + name + TEXT("\\quarantine_report.xml"), report);
        ListFolder(SESSIONS + name);
    }

    std::vector<WString> ImportedPaths() const {
        std::vector<WString> paths;
        for (const Imported& imported : m_imported.All()) {
            paths.push_back(imported.path);
        }
        return paths;
    }

    static Status ProductReady() { return SendEvent(0x1000200D); }

    /// Root's files are SYSTEM's; for a test that is not run as root, its own play the Administrators'.
    const standin::ScopedAdministratorsUser m_administrators{geteuid()};
    ScriptedEnumeration m_enumeration;
    Recording<Imported>& m_imported =
        Script(ID_INTERFACE_ACTION_MANAGER).Record<KoraActionRequest>(39101, [](const KoraActionRequest& action) {
            const KoraScanParameter& record = *action.records;
            return Imported{record, record.resource.pwszLocation, record.pwszBackupPath, action.request->trackingId};
        });
};

TEST_F(RescueDiskTest, ImportsEachSessionOnceInTheOrderOfTheNames) {
    AddSession(TEXT("2023-2-5-10-0-0"), Report({{.file = "february.exe"}}));
    AddSession(TEXT("2023-10-5-10-0-0"), Report({{.file = "october.exe"}, {.file = "\xC3\xA4.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});
    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(TEXT("C:\\Users\\x\\october.exe"), TEXT("C:\\Users\\x\\\u00E4.exe"),
                                             TEXT("C:\\Users\\x\\february.exe")));
    EXPECT_EQ(Config().Find<WString>(0x02820018), TEXT("2023-2-5-10-0-0"));

    // The next process finds nothing new.
    UnloadModule();
    StartModule();
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0x20FF0000});
    EXPECT_EQ(m_imported.Size(), 3U);
}

TEST_F(RescueDiskTest, ReportsAnEntryAsADetectionWithItsBackupInQuarantine) {
    setenv("TZ", "TEST-2", 1);
    tzset();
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
    EXPECT_NE(imported[0].backup, TEXT("C:\\bak\\a.bak"));
    EXPECT_EQ(ContentOf(imported[0].backup), "quarantined");
    EXPECT_EQ(cleaned.tScanTime, 1672905607);
    EXPECT_EQ(cleaned.flag.Bits(), 0x8000U);
    EXPECT_EQ(cleaned.threat.type, ThreatType{106});
    EXPECT_EQ(WString(cleaned.threat.wszName), TEXT("Test.a.exe"));
    EXPECT_EQ(cleaned.result.nAction, ActionCode{3});
    EXPECT_EQ(cleaned.result.nActionResult, Status{0x200F0001});
    EXPECT_EQ(cleaned.result.nSuggestedAction, ActionCode{15});

    const KoraScanParameter& systemClean = imported[1].record;
    EXPECT_EQ(systemClean.threat.type, ThreatType{0});
    EXPECT_EQ(systemClean.resource.flags.Bits(), 0x4U);
    EXPECT_EQ(systemClean.result.nActionResult, Status{0xE0FF0001});
    EXPECT_EQ(systemClean.result.nSuggestedAction, ActionCode{4});

    EXPECT_EQ(imported[2].backup, TEXT("C:\\bak\\missing.bak"));
    EXPECT_EQ(imported[2].record.result.nAction, ActionCode{0});
    EXPECT_TRUE(Log().Contains("Ignored is not in the defined set.", 5));
}

TEST_F(RescueDiskTest, BackupNameCannotLeadOutOfTheQuarantineFolder) {
    // Read from C:\a\b the name reaches a real file; written from the quarantine folder it would land beside that.
    MakeFile(TEXT("C:\\a\\b\\keep"));
    MakeFile(TEXT("C:\\a\\planted"), "hostile");
    AddSession(TEXT("2023-1-1-0-0-0"), Report({{.backupDir = "C:\\a\\b\\", .backupFile = "../planted"},
                                               {.backupDir = "C:\\a\\", .backupFile = "planted:stream"},
                                               {.backupDir = "C:\\a\\b\\", .backupFile = ".."}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    ASSERT_EQ(m_imported.Size(), 3U);
    for (const Imported& imported : m_imported.All()) {
        EXPECT_TRUE(imported.backup.starts_with(TEXT("C:\\a\\")));
    }
    EXPECT_TRUE(Log().Contains("failed!!!, GetLastError() = 0x7b", 5));
}

TEST_F(RescueDiskTest, MalformedReportsAndEntriesAreLoggedAndSkipped) {
    std::string deep;
    for (int level = 0; level < 200'000; ++level) {
        deep += "<a><!--</a>-->";
    }
    AddSession(TEXT("2023-1"), "<RescueDiskQuarantineReport><Entry>");
    AddSession(TEXT("2023-2"), deep);
    AddSession(TEXT("2023-3"), Report({{.file = "first.exe", .result = ""}, {.file = "second.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(TEXT("C:\\Users\\x\\second.exe")));
    EXPECT_TRUE(Log().Contains("Fail to parse rescue disk detection report: C:\\QVRescueDisk\\Session\\2023-1\\", 3));
    EXPECT_TRUE(Log().Contains("Fail to parse rescue disk detection report: C:\\QVRescueDisk\\Session\\2023-2\\", 3));
    EXPECT_TRUE(Log().Contains("Tag Result is missing, or empty!!", 3));
}

TEST_F(RescueDiskTest, AnEntryThatHasNoWindowsPathIsSkipped) {
    const std::string partitions = Tag("Partition", Tag("Index", "2") + Tag("Path", "/mnt/sda2")) +
                                   Tag("Partition", Tag("Index", "3") + Tag("Path", "/mnt/sdb1"));
    MakeFile(TEXT("C:\\QVRescueDisk\\QVLinuxPartitionMapping.xml"),
             Tag("Mapping", Tag("Disk", Tag("DiskID", "1a") + Tag("Partitions", partitions))));
    AddSession(TEXT("2023-1"), Report({{.file = "unmapped.exe", .dir = "/mnt/sdb1/Users/x/"},
                                       {.file = "elsewhere.exe", .dir = "/media/"},
                                       {.file = "relative.exe", .backupDir = "bak/"},
                                       {.file = "kept.exe"}}));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(TEXT("C:\\Users\\x\\kept.exe")));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: Users\\x\\unmapped.exe", 3));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: /media/elsewhere.exe", 3));
    EXPECT_TRUE(Log().Contains("Skip the entry, whose path has no Windows drive: bak/a.bak", 3));
}

TEST_F(RescueDiskTest, OnlySessionsThatNoneButTheAdministratorsCouldWriteAreImported) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "Only root may give a file to another user.";
    }
    using std::filesystem::perm_options;
    using std::filesystem::perms;
    AddSession(TEXT("2023-1"), Report({{.file = "open.exe"}}));
    AddSession(TEXT("2023-2"), Report({{.file = "foreign.exe"}}));
    AddSession(TEXT("2023-3"), Report({{.file = "kept.exe"}}));
    AddSession(TEXT("2023-4"), Report({{.file = "shared.exe"}}));
    std::filesystem::permissions(HostPathOf(SESSIONS + TEXT("2023-1")), perms::others_write, perm_options::add);
    ASSERT_EQ(chown(HostPathOf(SESSIONS + TEXT("2023-2\\quarantine_report.xml")).c_str(), 1000, 1000), 0);
    std::filesystem::permissions(HostPathOf(SESSIONS + TEXT("2023-4\\quarantine_report.xml")), perms::group_write,
                                 perm_options::add);
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0x20FF0000});

    EXPECT_THAT(ImportedPaths(), ElementsAre(TEXT("C:\\Users\\x\\kept.exe")));
    EXPECT_EQ(Config().Find<WString>(0x02820018), TEXT("2023-3"));
    EXPECT_TRUE(
        Log().Contains("Writable by others than SYSTEM and the Administrators: C:\\QVRescueDisk\\Session\\2023-1", 5));
    EXPECT_TRUE(
        Log().Contains("Owned by another than SYSTEM or the Administrators: "
                       "C:\\QVRescueDisk\\Session\\2023-2\\quarantine_report.xml",
                       5));
    EXPECT_TRUE(
        Log().Contains("The rescue disk session is not the administrators' alone, and is not imported: 2023-4", 5));
}

TEST_F(RescueDiskTest, ARescueDiskFolderThatOthersMayChangeIsNotImported) {
    using std::filesystem::perm_options;
    using std::filesystem::perms;
    const std::filesystem::path folder = HostPathOf(TEXT("C:\\QVRescueDisk"));
    const std::filesystem::path linuxMap = HostPathOf(TEXT("C:\\QVRescueDisk\\QVLinuxPartitionMapping.xml"));
    AddSession(TEXT("2023-1"), Report({{}}));
    StartModule();

    std::filesystem::permissions(folder, perms::others_write, perm_options::add);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF000B});
    EXPECT_TRUE(Log().Contains("The rescue disk folder is not the administrators' alone. Nothing is imported.", 5));
    std::filesystem::permissions(folder, perms::others_write, perm_options::remove);
    std::filesystem::permissions(linuxMap, perms::group_write, perm_options::add);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF0012});
    EXPECT_THAT(ImportedPaths(), IsEmpty());

    std::filesystem::permissions(linuxMap, perms::group_write, perm_options::remove);
    const std::filesystem::path sessions = HostPathOf(TEXT("C:\\QVRescueDisk\\Session"));
    std::filesystem::permissions(sessions, perms::others_write, perm_options::add);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0xE0FF000B});
    EXPECT_TRUE(
        Log().Contains("The rescue disk session folder is not the administrators' alone. Nothing is imported.", 5));
    EXPECT_THAT(ImportedPaths(), IsEmpty());

    std::filesystem::permissions(sessions, perms::others_write, perm_options::remove);
    EXPECT_EQ(RescueDiskLog().ParseRescueDiskLog(Organizer()), Status{0x20FF0000});
    EXPECT_EQ(m_imported.Size(), 1U);
}

/// Made by the list itself, as no file here can carry every right.
TEST(RescueDiskTrust, AnyRightThatChangesTheFileOrWhoMayIsTheAdministratorsAlone) {
    using Sid = std::unique_ptr<void, decltype(&FreeSid)>;
    const auto sid = [](SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second) {
        PSID made = nullptr;
        EXPECT_TRUE(AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &made));
        return Sid(made, FreeSid);
    };
    const Sid everyone = sid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0);
    const Sid system = sid(SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID, 0);
    const Sid administrators = sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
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

    for (const DWORD right : {FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_WRITE_EA, FILE_DELETE_CHILD,
                              FILE_WRITE_ATTRIBUTES, DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_WRITE, GENERIC_ALL}) {
        EXPECT_TRUE(mayWrite(FILE_READ_DATA | right)) << std::hex << right;
    }
    EXPECT_FALSE(mayWrite(FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE | GENERIC_READ));
    EXPECT_TRUE(AnotherMayWrite(nullptr));
}

TEST_F(RescueDiskTest, WithoutAPartitionMapNoSessionIsRead) {
    AddSession(TEXT("2023-1"), Report({{}}));
    std::filesystem::remove(HostPathOf(TEXT("C:\\QVRescueDisk\\QVLinuxPartitionMapping.xml")));
    StartModule();

    EXPECT_EQ(ProductReady(), Status{0xE0FF0012});

    EXPECT_THAT(ImportedPaths(), IsEmpty());
}

}  // namespace
}  // namespace oxel::test
