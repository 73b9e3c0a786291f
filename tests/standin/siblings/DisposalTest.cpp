#include "standin/siblings/action/Disposal.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "platform/FixedText.h"
#include "standin/portable/Paths.h"
#include "standin/siblings/action/ActionManager.h"
#include "standin/siblings/engine/KoraEngine.h"
#include "support/Fixture.h"
#include "support/Links.h"
#include "support/OtherVolume.h"
#include "support/TestFiles.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// Works in the test's own folder on a drive, which the module's paths name by `Root()`.
class Disposal : public test::Fixture {
protected:
    /// The path in the test's folder, "a/b" spelt with the system's own separator, as the module's paths are.
    fs::path At(const fs::path& name) const { return (m_root / name).make_preferred(); }

    fs::path Write(const fs::path& name, const std::string& content) const {
        fs::create_directories(At(name).parent_path());
        std::ofstream(At(name), std::ios::binary) << content;
        return At(name);
    }

    static std::vector<std::string> Contents(const fs::path& folder) {
        std::vector<std::string> contents;
        for (const fs::path& file : fs::directory_iterator(folder)) {
            std::ostringstream content;
            content << std::ifstream(file, std::ios::binary).rdbuf();
            contents.push_back(content.str());
        }
        return contents;
    }

    /// How the module names a file that the test made.
    WString WindowsPath(WStringView name) const { return Root() + WString(name); }

    const fs::path m_root = MakeRoot(Root());

private:
    static fs::path MakeRoot(const WString& root) {
        fs::create_directories(test::HostPathOf(root));
        return fs::canonical(test::HostPathOf(root));
    }
};

TEST_F(Disposal, NeverFollowsALinkPutInPlaceOfTheFileOrOfAFolder) {
    const fs::path victim = Write("precious/file", "keep");
    fs::create_directory(m_root / "scanned");
    if (!test::MakeLink(At("scanned/file"), victim) || !test::MakeLink(At("swapped"), At("precious"))) {
        GTEST_SKIP() << "Needs " << test::WhatMakeLinkNeeds();
    }

    // Windows takes a slash for a separator too.
    for (const fs::path& path :
         {At("scanned/file"), At("swapped/file"), fs::path(At("swapped/file").generic_string())}) {
        EXPECT_TRUE(DeleteInfectedFile(path)) << path;
        EXPECT_TRUE(QuarantineFile(path, "Name", m_root / "quarantine")) << path;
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
    const WString location = WindowsPath(TEXT("file"));

    KoraContextOptions options;
    KoraContextReply opened;
    ASSERT_EQ(engine.CallFunc(CMD_KORA_ENG_INITIALIZE_CONTEXT, &options, &opened), OXEL_SUCCESS);
    KoraScanFileRequest scan;
    scan.context = opened.context;
    const WString prefixed = TEXT("\\\\?\\") + location;
    scan.path = prefixed.c_str();
    KoraScanResult result;
    EXPECT_EQ(engine.CallFunc(CMD_KORA_ENG_SCAN_FILE, &scan, &result), OXEL_KORA_VIRUS_FOUND);
    std::ignore = engine.CallFunc(CMD_KORA_ENG_DEINITIALIZE_CONTEXT, &opened.context, nullptr);

    fs::rename(Write("new", "precious"), file);
    KoraScanParameter record;
    SetFieldText(record.threat.wszName, TEXT("Any"));
    record.resource.nType = ResourceType::File;
    record.resource.pwszLocation = location.c_str();
    record.result.nSuggestedAction = ActionCode::Delete;
    KoraActionRequest action{.records = &record};
    ActionManager actions(ActionCode::Delete, m_root / "quarantine", engine.Infected(), listener);
    EXPECT_EQ(actions.CallFunc(NOTIFY_ID_DO_ACTION, &action, nullptr), OXEL_SUCCESS);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(listener.reason, "not deleted: it is no longer the file that was scanned");
}

TEST_F(Disposal, TakesAFileWhosePathIsSpeltWithSlashesOrDotSegments) {
    // Windows takes a slash for a separator as well as a backslash.
    const auto spelt = [this](const char* name) { return fs::path((m_root / name).generic_string()); };
    const fs::path quarantine = m_root / "quarantine";
    for (const char* name : {"in/file", "in/./file", "in/other/../file"}) {
        fs::create_directories(m_root / "in" / "other");
        std::ofstream(m_root / "in" / "file") << "infected";
        EXPECT_FALSE(QuarantineFile(spelt(name), "Name", quarantine)) << name;
        EXPECT_FALSE(fs::exists(m_root / "in" / "file")) << name;
    }
    std::ofstream(m_root / "in" / "file") << "infected";
    EXPECT_FALSE(DeleteInfectedFile(spelt("in/file")));
    EXPECT_FALSE(fs::exists(m_root / "in" / "file"));
}

TEST_F(Disposal, TwoFilesOfOneNameBothStayInQuarantine) {
    for (const char* content : {"first", "second"}) {
        EXPECT_FALSE(QuarantineFile(Write("file", content), "Name", m_root / "quarantine"));
    }
    const std::string note = "detection: Name\npath: " + portable::NarrowText(m_root / "file") + "\n";
    EXPECT_THAT(Contents(m_root / "quarantine"), testing::UnorderedElementsAre("first", "second", note, note));
}

TEST_F(Disposal, QuarantinesAcrossFileSystems) {
    const test::FolderOnAnotherVolume quarantine(m_root);
    if (!quarantine.Path()) {
        GTEST_SKIP() << "there is no second file system";
    }

    EXPECT_FALSE(QuarantineFile(Write("file", "infected"), "Name", *quarantine.Path()));
    EXPECT_FALSE(fs::exists(m_root / "file"));
    EXPECT_THAT(Contents(*quarantine.Path()), testing::UnorderedElementsAre("infected", HasSubstr("Name")));
}

TEST_F(Disposal, KeepsTheFileWhenTheQuarantineCannotTakeIt) {
    const fs::path file = Write("file", "infected");
    EXPECT_TRUE(QuarantineFile(file, "Name", Write("not-a-folder", "")));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace oxel::standin
