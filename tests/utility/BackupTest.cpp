#include "utility/kitCommon/backup/Backup.h"

#include <optional>

#include "platform/ScopedScanParameter.h"
#include "platform/abi/module/TaskRecord.h"
#include "standin/windows/Faults.h"
#include "standin/windows/StateFolder.h"
#include "support/AccessForEveryone.h"
#include "support/Fixture.h"
#include "support/Links.h"
#include "support/Matchers.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;
using standin::ScopedFault;

class Backup : public Fixture {
protected:
    Backup() {
        m_record.resource.request = &m_request;
        const WString folder = Root() + TEXT("OXEL\\backup\\");
        std::filesystem::create_directories(HostPathOf(folder));
        SetFolder(folder);
    }
    ~Backup() override { DestroyRecordMessage(m_record); }

    void SetFolder(const WString& folder) { Config().Set(0x10F20002, folder); }
    WString Assign() { return AssignBackupPath(true, Organizer(), m_record); }

    TaskRecord m_request;
    KoraScanParameter m_record;
};

TEST_F(Backup, IsReservedOnceOpenToAllAndLockedDownWhenFilled) {
    EXPECT_EQ(AssignBackupPath(false, Organizer(), m_record), TEXT(""));
    const WString path = Assign();
    EXPECT_THAT(HostPathOf(path).generic_string(), MatchesPattern(".*/OXEL/backup/A[0-9A-Z]{7}\\.[0-9A-Z]{3}"));
    EXPECT_EQ(OXEL_DataHandleWrapper(m_record.message).WStringOrEmpty(7), path);
    EXPECT_EQ(AccessForEveryone(path), EveryonesAccess::Change);
    EXPECT_EQ(Assign(), TEXT(""));

    MakeFile(path, "saved");
    DeleteOrMoveBackupFile(path);
    EXPECT_EQ(ContentOf(path), "saved");
    EXPECT_EQ(AccessForEveryone(path), EveryonesAccess::Read);
}

TEST_F(Backup, AnUnusedFileIsDeletedNowOrAtTheRestart) {
    const WString first = CreateBackupFile(Organizer(), {});
    const WString second = CreateBackupFile(Organizer(), {});
    DeleteOrMoveBackupFile(first);
    EXPECT_FALSE(fs::exists(HostPathOf(first)));

    const ScopedFault fault("DeleteFileW", ERROR_SHARING_VIOLATION);
    {
        // On Windows the deletion at the restart would be the machine's own, which a test must not leave behind.
        std::optional<ScopedFault> atRestart;
        if (!HasStandin()) {
            atRestart.emplace("MoveFileExW", ERROR_ACCESS_DENIED, standin::FaultFilter{.subject = second});
        }
        DeleteOrMoveBackupFile(second);
        EXPECT_EQ(atRestart ? atRestart->Hits() : 1U, 1U);
    }
    EXPECT_TRUE(Log().Contains("DeleteFile error = 0x20", 3));
    EXPECT_TRUE(fs::exists(HostPathOf(second)));
    OXEL_NEEDS_STANDIN("the stand-in's state folder");
    standin::SetStateFolder(TestFolder());
    EXPECT_FALSE(fs::exists(HostPathOf(second)));
}

TEST_F(Backup, NoUsableFolderMeansNoBackup) {
    for (const WCHAR* folder : {TEXT(""), TEXT("C:\\100%"), TEXT("C:\\missing")}) {
        SetFolder(folder);
        EXPECT_EQ(Assign(), TEXT(""));
    }
    EXPECT_EQ(Log().Count("GetFullEnvVarString fail", 5), 1U);
    EXPECT_EQ(Log().Count("CreateFile: C:\\missing\\A", 3), 10U);

    Organizer()->Remove(ID_INTERFACE_CONFIG_MANAGER);
    EXPECT_EQ(Assign(), TEXT(""));
    EXPECT_TRUE(Log().Contains(", asSubmitStatus: 0xe0ff000d", 5));
    EXPECT_TRUE(IsNullDataHandle(m_record.message));
}

TEST_F(Backup, ALinkInItsPlaceDoesNotOpenTheTargetToAll) {
    const WString secret = MakeFile(Root() + TEXT("secret"), "x");
    fs::permissions(HostPathOf(secret), fs::perms::owner_read);
    const EveryonesAccess before = AccessForEveryone(secret);
    if (!MakeLink(HostPathOf(Root() + TEXT("link")), HostPathOf(secret))) {
        GTEST_SKIP() << "Needs " << WhatMakeLinkNeeds();
    }
    DeleteOrMoveBackupFile(Root() + TEXT("link"));
    EXPECT_EQ(AccessForEveryone(secret), before);
    EXPECT_TRUE(Log().Contains("Erase Acl fail. error = 0x5", 5));
}

TEST_F(Backup, NamesAreMadeWithoutARandomSourceToo) {
    const ScopedFault fault("rand_s", 22);
    EXPECT_EQ(MakeRandomBackupName(7, 3).size(), 12U);
    EXPECT_EQ(Log().Count("rand_s error = 0x16", 3), 10U);
}

}  // namespace
}  // namespace oxel::test
