/*
 * Checks which files an incremental scan takes up again, by running the host repeatedly over one
 * folder and comparing the summaries. Each run is a new process, so what it knows of earlier ones
 * comes from files, chiefly the state folder inside the test's root. The first scan in a test is
 * therefore a full one and sets the baseline, and later counts depend on the order of the changes
 * and runs before them.
 */
#include <gmock/gmock.h>

#include <functional>

#include "FileLock.h"
#include "FileWatch.h"
#include "HostFixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

class HostIncrementalScan : public HostFixture {
protected:
    HostIncrementalScan() {
        // Ten files go to each of three folders by remainder: tree/0 gets 0, 3 up to 27, and
        // tree/1 gets 1, 4 up to 28. Their content is as long as MARKER, so a test can infect one
        // without changing its size.
        for (int index = 0; index < 30; ++index) {
            Write("tree/" + std::to_string(index % 3) + "/" + std::to_string(index), std::string(MARKER.size(), '.'));
        }
    }

    void SetUp() override {
        OXEL_NEEDS_STANDIN("the drive of its own with a change journal that the host gives the folder");
    }

    static Strings Command(const Strings& options = {}, const std::string& folder = "tree") {
        Strings command = {"scan", "--json", "--incremental", folder};
        // Options follow the folder, so a plain path among them acts as a second folder.
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }

    /// "scanned | detected | errors"
    std::string Scan(const Strings& options = {}) { return Run(Command(options)).Summary(); }

    fs::path StateFile(const char* name) {
        // Takes whichever entry is listed first, so a scan must have left its state there before
        // this is called.
        return fs::directory_iterator(Root() / "state/hubServiceShell/incremental")->path() / name;
    }
};

TEST_F(HostIncrementalScan, ScansWhatWasWrittenAddedOrMovedInAndWhatIsStillInfected) {
    // The quotes and the line break in the name must survive whatever the host stores about its
    // files.
    Write("outside/old \"one\"\n", "older than the first scan");
    Write("other/file", "another folder's");
    ASSERT_EQ(Scan(), "30 | 0 | 0");
    ASSERT_EQ(Run(Command({}, "other")).Summary(), "1 | 0 | 0");
    // Neither another folder's incremental scan nor a plain scan of the same folder may disturb
    // the state, so the next scan still finds nothing to do.
    ASSERT_EQ(Run({"scan", "--json", "tree"}).Summary(), "30 | 0 | 0");
    EXPECT_EQ(Scan(), "0 | 0 | 0");

    const fs::file_time_type written = fs::last_write_time(Root() / "tree/1/4");
    Write("tree/1/4", MARKER);  // Of the same size, and with its time put back.
    fs::last_write_time(Root() / "tree/1/4", written);
    Write("tree/new/" + std::string(200, 'x') + "/" + std::string(200, 'y'), "added");
    fs::rename(Root() / "outside", Root() / "tree/moved");
    fs::remove(Root() / "tree/0/0");

    const HostRun second = Run(Command({"--threads", "3"}));
    // Three files: the rewritten tree/1/4, the one added under long names, and the old one that
    // came in with its renamed folder. The removed tree/0/0 does not count.
    EXPECT_EQ(second.Summary(), "3 | 1 | 0");
    EXPECT_THAT(second.Events("detection", {"path"}), ElementsAre("tree/1/4"));
    EXPECT_EQ(second.exitStatus, 1);
    // Nothing has changed since, but an infected file is scanned again in each run until it is
    // gone or clean.
    EXPECT_EQ(Scan(), "1 | 1 | 0");
    EXPECT_EQ(Scan({"--action", "delete"}), "1 | 1 | 0");
    EXPECT_EQ(Scan(), "0 | 0 | 0");
}

TEST_F(HostIncrementalScan, ANewProcessScansOnlyTheTenChangedFilesOfTwentyThousand) {
    // Spreads the files over a hundred folders: 5555 becomes "55/5555".
    const auto name = [](int index) { return std::to_string(index % 100) + "/" + std::to_string(index); };
    for (int index = 0; index < 20'000; ++index) {
        Write("many/" + name(index), "clean");
    }
    Write("away/a", "clean");
    Write("away/b", "clean");
    const Strings command = Command({}, "many");
    ASSERT_EQ(Run(command).Summary(), "20000 | 0 | 0");

    for (const int index : {10, 200, 3'000, 19'999}) {
        Write("many/" + name(index), "written");
    }
    Write("many/" + name(5'555), MARKER);
    for (const char* added : {"new/1", "new/2", "55/new"}) {
        Write(std::string("many/") + added, "added");
    }
    fs::rename(Root() / "away", Root() / "many/away");

    const HostRun second = Run(command);
    // Four rewritten files, one infected, three added and two moved in with their folder make ten.
    EXPECT_EQ(second.Summary(), "10 | 1 | 0");
    EXPECT_THAT(second.Events("detection", {"path"}), ElementsAre("many/55/5555"));
    const HostRun third = Run(command);
    EXPECT_EQ(third.Summary(), "1 | 1 | 0");
    EXPECT_THAT(third.Events("detection", {"path"}), ElementsAre("many/55/5555"));
}

TEST_F(HostIncrementalScan, WhatCannotBeReadIsReportedUntilItHasBeenScanned) {
    {
        const FileLock folder = FileLock::Unreadable(Root() / "tree/0");
        const FileLock file = FileLock::Unreadable(Root() / "tree/1/1");
        // The ten files of tree/0 and the single tree/1/1 are out of reach, which leaves 19 of 30.
        // The second run has nothing new to scan but must repeat both errors.
        for (const char* summary : {"19 | 0 | 2", "0 | 0 | 2"}) {
            const HostRun run = Run(Command());
            EXPECT_EQ(run.Summary(), summary);
            EXPECT_THAT(run.Events("error", {"path"}), ElementsAre("tree/0", "tree/1/1"));
        }
    }
    // The locks ended with the block above, so the ten files and the one that were missed are made
    // up for now.
    EXPECT_EQ(Scan(), "11 | 0 | 0");
}

TEST_F(HostIncrementalScan, AnExcludedLinkDoesNotHideItsFile) {
    const Strings options = {"--exclude", "tree/0"};
    // One file now has two names, one of them excluded. A change to it must still lead to the name
    // that is to be scanned, tree/1/1.
    fs::create_hard_link(Root() / "tree/1/1", Root() / "tree/0/link");
    ASSERT_EQ(Scan(options), "20 | 0 | 0");
    Write("tree/1/1", MARKER);
    EXPECT_EQ(Scan(options), "1 | 1 | 0");
}

TEST_F(HostIncrementalScan, OtherRulesOrExclusionsLeadToAFullScan) {
    Write("rules.yar", "include \"more.yar\"");
    Write("more.yar", R"(rule One { strings: $text = "one" condition: $text })");
    ASSERT_EQ(Scan({"--exclude", "tree/0"}), "20 | 0 | 0");
    // The first scan passed over the ten files of tree/0; dropping the exclusion scans all 30, not
    // just those ten.
    EXPECT_EQ(Scan(), "30 | 0 | 0");
    EXPECT_EQ(Scan({"--rules", "rules.yar"}), "30 | 0 | 0");
    EXPECT_EQ(Scan({"--rules", "rules.yar"}), "0 | 0 | 0");
    // Only the included file changes, not the one named on the command line. The new text is three
    // plain dots, which each file of the tree contains, hence 30 detections.
    Write("more.yar", R"(rule One { strings: $text = "..." condition: $text })");
    EXPECT_EQ(Scan({"--rules", "rules.yar"}), "30 | 30 | 0");
}

TEST_F(HostIncrementalScan, DamagedStateLeadsToOneFullScan) {
    const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
        {"journal.txt", [](std::string& text) { text.resize(text.size() / 2); }},
        {"journal.txt", [](std::string& text) { text[text.size() - 3] ^= 1; }},
        {"registry.txt", [](std::string& text) { text = "garbage"; }},
        {"registry.txt", [](std::string& text) { text[text.find("00000000\"", text.find("NextStartUsn"))] = '7'; }},
    };
    ASSERT_EQ(Scan(), "30 | 0 | 0");
    // The full scan after each damage writes sound state again, so each damage is tried alone, and
    // the last scan finds nothing to do.
    for (const auto& [name, damage] : damages) {
        std::string text = Read(StateFile(name));
        damage(text);
        Write(StateFile(name), text);
        EXPECT_EQ(Scan(), "30 | 0 | 0") << name;
    }
    EXPECT_EQ(Scan(), "0 | 0 | 0");
}

TEST_F(HostIncrementalScan, AStoppedOrKilledRunLosesNoChange) {
    ASSERT_EQ(Scan(), "30 | 0 | 0");
    for (const auto end : {&HostProcess::Interrupt, &HostProcess::Kill}) {
        // Far more to scan than fits between the first file's opening and the signal's arrival.
        Write("tree/z", MARKER);
        for (int index = 0; index < 500; ++index) {
            Write("tree/long/" + std::to_string(index), "");
            // Grows each empty file to 8 MiB, 4000 MiB in all.
            fs::resize_file(Root() / "tree/long" / std::to_string(index), 8 << 20);
        }
        // Made after the files are written, so that the test's own writing is not taken for use,
        // and before the host starts, so that its first opening is not missed.
        FileWatch watch(Root() / "tree/long/0");
        HostProcess host = Start(Command());
        EXPECT_TRUE(watch.WaitForUse());
        (host.*end)();
        // The run must end before it reports tree/z; otherwise the next run would prove nothing
        // about changes being kept.
        EXPECT_THAT(Finish(host).Events("detection", {"path"}), testing::IsEmpty());

        // Removing the large files keeps the next run short; tree/z has not been touched since the
        // broken run, yet must be found.
        fs::remove_all(Root() / "tree/long");
        EXPECT_THAT(Run(Command()).Events("detection", {"path"}), ElementsAre("tree/z"));
        // Leaves a clean tree for the second way of ending the host.
        Write("tree/z", "clean");
        EXPECT_EQ(Scan(), "1 | 0 | 0");
    }
}

TEST_F(HostIncrementalScan, AnExclusionIsHonouredOrRefused) {
    Write("tree/0/0", MARKER);
    for (const char* above : {"*/0/*", "./tree*", "."}) {
        // Patterns that would reach the scanned folder in these forms are refused with status 2
        // before the infected file can be deleted.
        EXPECT_EQ(Run(Command({"--action", "delete", "--exclude", above})).exitStatus, 2) << above;
    }
    // Only tree/0/0 fits the pattern, so 29 files are scanned and the infected one outlives the
    // delete action.
    EXPECT_EQ(Scan({"--action", "delete", "--exclude", "tree/*/0"}), "29 | 0 | 0");
    EXPECT_TRUE(Exists("tree/0/0"));
}

TEST_F(HostIncrementalScan, TakesExactlyOneFolder) {
    // In turn two folders, a file in place of a folder, and a path that does not exist.
    for (const Strings& command : {Command({"tree/0"}), Command({}, "tree/0/0"), Command({}, "missing")}) {
        const HostRun run = Run(command);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.output, "");
    }
}

/// Runs where the others are skipped.
class HostIncrementalRefusal : public HostIncrementalScan {
    void SetUp() override {}
};

// On Linux the stand-in gives the folder its drive; Windows would need a volume of the folder's own.
TEST_F(HostIncrementalRefusal, ScansOnlyWhereTheHostCanGiveTheFolderItsOwnJournal) {
    const HostRun run = Run(Command());
    if (HasStandin()) {
        EXPECT_EQ(run.Summary(), "30 | 0 | 0");
        return;
    }
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.errorOutput, testing::HasSubstr("--incremental"));
    EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace oxel::test
