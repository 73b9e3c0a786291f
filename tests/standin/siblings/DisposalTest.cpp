#include "standin/siblings/action/Disposal.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/FixedText.h"
#include "platform/ScopeExit.h"
#include "standin/siblings/action/ActionManager.h"
#include "standin/siblings/engine/KoraEngine.h"
#include "standin/windows/Drives.h"
#include "support/TemporaryFolder.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class Disposal : public testing::Test {
protected:
    fs::path Write(const fs::path& name, const std::string& content) const {
        fs::create_directories((m_root / name).parent_path());
        std::ofstream(m_root / name) << content;
        return m_root / name;
    }

    static std::vector<std::string> Contents(const fs::path& folder) {
        std::vector<std::string> contents;
        for (const fs::path& file : fs::directory_iterator(folder)) {
            std::ostringstream content;
            content << std::ifstream(file).rdbuf();
            contents.push_back(content.str());
        }
        return contents;
    }

    test::TemporaryFolder m_folder;
    const fs::path m_root = fs::canonical(m_folder.Path());
};

TEST_F(Disposal, NeverFollowsALinkPutInPlaceOfTheFileOrOfAFolder) {
    const fs::path victim = Write("precious/file", "keep");
    fs::create_directory(m_root / "scanned");
    fs::create_symlink(victim, m_root / "scanned/file");
    fs::create_symlink(m_root / "precious", m_root / "swapped");

    for (const char* path : {"scanned/file", "swapped/file"}) {
        EXPECT_TRUE(DeleteInfectedFile(m_root / path)) << path;
        EXPECT_TRUE(QuarantineFile(m_root / path, "Name", m_root / "quarantine")) << path;
    }
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(m_root / "quarantine"));
}

TEST_F(Disposal, SparesAFileThatWasMovedInAfterTheScan) {
    struct : ScanListener {
        void OnObjectDone(bool) override {}
        void OnDetection(const Detection&) override {}
        void OnFailure(const Failure& failure) override { reason = failure.reason; }
        void OnProgress(const ScanProgress&) override {}
        std::string reason;
    } listener;
    const fs::path file = Write("file", "infected");
    KoraEngine engine(Rules::FromFile(Write("rules", "rule Any { condition: true }")));
    MapDrive('D', m_root);

    KoraContextOptions options;
    KoraContextReply opened;
    ASSERT_EQ(engine.CallFunc(CMD_KORA_ENG_INITIALIZE_CONTEXT, &options, &opened), OXEL_SUCCESS);
    KoraScanFileRequest scan;
    scan.context = opened.context;
    scan.path = TEXT("\\\\?\\D:\\file");
    KoraScanResult result;
    EXPECT_EQ(engine.CallFunc(CMD_KORA_ENG_SCAN_FILE, &scan, &result), OXEL_KORA_VIRUS_FOUND);
    std::ignore = engine.CallFunc(CMD_KORA_ENG_DEINITIALIZE_CONTEXT, &opened.context, nullptr);

    fs::rename(Write("new", "precious"), file);
    KoraScanParameter record;
    SetFieldText(record.threat.wszName, TEXT("Any"));
    record.resource.nType = ResourceType::File;
    record.resource.pwszLocation = TEXT("D:\\file");
    record.result.nSuggestedAction = ActionCode::Delete;
    KoraActionRequest action{.records = &record};
    ActionManager actions(ActionCode::Delete, m_root / "quarantine", engine.Infected(), listener);
    EXPECT_EQ(actions.CallFunc(NOTIFY_ID_DO_ACTION, &action, nullptr), OXEL_SUCCESS);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(listener.reason, "not deleted: it is no longer the file that was scanned");
}

TEST_F(Disposal, TwoFilesOfOneNameBothStayInQuarantine) {
    for (const char* content : {"first", "second"}) {
        EXPECT_FALSE(QuarantineFile(Write("file", content), "Name", m_root / "quarantine"));
    }
    const std::string note = "detection: Name\npath: " + (m_root / "file").string() + "\n";
    EXPECT_THAT(Contents(m_root / "quarantine"), testing::UnorderedElementsAre("first", "second", note, note));
}

TEST_F(Disposal, QuarantinesAcrossFileSystems) {
    struct stat here {};
    struct stat there {};
    if (stat(m_root.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "there is no second file system";
    }
    const fs::path quarantine = "/dev/shm/hub-quarantine-" + std::to_string(getpid());
    const ScopeExit removeQuarantine([&] { fs::remove_all(quarantine); });

    EXPECT_FALSE(QuarantineFile(Write("file", "infected"), "Name", quarantine));
    EXPECT_FALSE(fs::exists(m_root / "file"));
    EXPECT_THAT(Contents(quarantine), testing::UnorderedElementsAre("infected", HasSubstr("Name")));
}

TEST_F(Disposal, KeepsTheFileWhenTheQuarantineCannotTakeIt) {
    const fs::path file = Write("file", "infected");
    EXPECT_TRUE(QuarantineFile(file, "Name", Write("not-a-folder", "")));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace oxel::standin
