/*
 * Checks that a file whose path could not be found when it was asked for gets a new record once it
 * is back. The journal takes in the state of the tree when Compare runs.
 */
#include "standin/windows/TreeJournal.h"

#include <gtest/gtest.h>

#include "support/Fixture.h"
#include "support/TestFiles.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;
using TreeJournalTest = Fixture;

TEST_F(TreeJournalTest, AFileWhoseFolderWasAwayWhenItsRecordWasReadIsRecordedAgain) {
    const fs::path folder = HostPathOf(MakeFile(TEXT("C:\\tree\\folder\\file"))).parent_path();
    const fs::path away = TestFolder() / "away";
    standin::TreeJournal journal(folder.parent_path());
    journal.Compare();
    const std::uint64_t fileId = journal.Records(0, 1).at(0).fileId;
    const USN end = journal.Range()->next;

    EXPECT_EQ(journal.PathOf(fileId), folder / "file");
    journal.Compare();
    EXPECT_TRUE(journal.Records(end, 1).empty());

    fs::rename(folder, away);
    // The folder is back under its old name before the next Compare, so this failed lookup is what
    // must bring the one new record.
    EXPECT_FALSE(journal.PathOf(fileId));
    fs::rename(away, folder);
    journal.Compare();
    EXPECT_EQ(journal.Records(end, 2).size(), 1U);
}

}  // namespace
}  // namespace oxel::test
