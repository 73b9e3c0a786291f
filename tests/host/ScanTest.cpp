/*
 * Runs the host's `scan` command over small trees below the fixture's root and compares the
 * events, the summary (scanned, detected, errors) and the exit status. Status 0 stands for a scan
 * without findings, 1 for a detection, and 2 for files that could not be scanned or a command line
 * that was refused. The tests begin with the same three files, which the expected counts include,
 * so a file added to the common tree changes the numbers in several tests. Locks, pipes and links
 * are made before the host starts and have to last until it has finished.
 */
#include <gmock/gmock.h>

#include "Fifo.h"
#include "FileLock.h"
#include "FileWatch.h"
#include "HostFixture.h"
#include "standin/portable/Paths.h"
#include "support/Matchers.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class HostScan : public HostFixture {
protected:
    // Two files without a finding, one of them empty, and one with the marker in the middle of its
    // text. A plain scan of `tree` therefore gives 3 scanned and 1 detected.
    HostScan() {
        Write("tree/clean.txt", "nothing");
        Write("tree/empty", "");
        Write("tree/sub/marked.txt", "before " + MARKER + " after");
    }
};

TEST_F(HostScan, ReportsWhatItFindsAndChangesNothing) {
    const HostRun run = Run({"scan", "--json", "tree"});
    // The output is compared as a whole, so the order of the fields and the line end after each
    // event are fixed as well.
    EXPECT_EQ(run.output, R"({"event":"detection","path":)" +
                              Json::valueToQuotedString(Shown("tree/sub/marked.txt").c_str()) +
                              R"(,"name":"Oxel_Test_Marker","action":"report"})"
                              "\n"
                              R"({"event":"summary","scanned":3,"detected":1,"errors":0})"
                              "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_TRUE(Exists("tree/sub/marked.txt"));
    if (HasStandin()) {  // on Windows a new folder has the rights of the user's own one that it is made in
        // Even a scan that only reports makes its state folder, and nobody but the owner may enter
        // it.
        EXPECT_EQ(fs::status(Root() / "state/hubServiceShell").permissions(), fs::perms::owner_all);
    }

    // One path is relative and the other absolute with the system's own separators; both forms
    // must be taken.
    const HostRun clean = Run({"scan", "tree/clean.txt", (Root() / "tree/empty").make_preferred().string()});
    EXPECT_EQ(clean.output, "2 scanned, 0 detected, 0 errors\n");
    EXPECT_EQ(clean.exitStatus, 0);
}

TEST_F(HostScan, KnowsTheEicarFileAndScansLargeFilesToTheirEnd) {
    // The two halves are joined only at run time, so the whole test string does not stand in this
    // source, where a virus scanner would report it.
    Write("eicar.com", std::string(R"(X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD)") + "-ANTIVIRUS-TEST-FILE!$H+H*");
    // The marker comes after 11534336 other bytes and ends the file, so a scan that stops early or
    // drops the last part misses it.
    Write("large", std::string(11 << 20, 'x') + MARKER);
    EXPECT_THAT(Run({"scan", "--json", "eicar.com", "large"}).Events("detection", {"path", "name"}),
                ElementsAre("eicar.com | Eicar_Test_File", "large | Oxel_Test_Marker"));
}

TEST_F(HostScan, QuarantineMovesTheFileBesideANoteAndIsLeftOutOfLaterScans) {
    // The state folder lies inside the tree that is scanned, so later scans of the tree come
    // across the quarantine.
    const HostRun run = Run({"scan", "--json", "--action", "quarantine", "--state", "tree/.state", "tree"});
    EXPECT_THAT(run.Events("detection", {"path", "action"}), ElementsAre("tree/sub/marked.txt | quarantine"));
    EXPECT_FALSE(Exists("tree/sub/marked.txt"));
    EXPECT_TRUE(Exists("tree/clean.txt"));

    Strings contents;
    for (const fs::path& file : fs::directory_iterator(Root() / "tree/.state/quarantine")) {
        contents.push_back(Read(file));
    }
    // The quarantine holds exactly two files: the moved one with its contents unchanged, and a
    // note with the full path it came from.
    EXPECT_THAT(contents,
                testing::UnorderedElementsAre("before " + MARKER + " after",
                                              HasSubstr((Root() / "tree/sub/marked.txt").make_preferred().string())));
    // The marker still lies below `tree`, so status 0 shows that the state folder was passed over.
    // The next run names the quarantine itself, and then it is scanned.
    EXPECT_EQ(Run({"scan", "--state", "tree/.state", "tree"}).exitStatus, 0);
    EXPECT_EQ(Run({"scan", "--state", "tree/.state", "tree/.state/quarantine"}).exitStatus, 1);
}

TEST_F(HostScan, DeleteRemovesOnlyWhatWasDetectedAndSaysWhenItCannot) {
    Write("tree/locked/marked.txt", MARKER);
    Write("tree/unreadable", "");
    // Both locks have to stay in scope until the host has finished, as they are what makes the
    // deletion and the reading fail.
    const FileLock locked = FileLock::Undeletable(Root() / "tree/locked/marked.txt");
    const FileLock unreadable = FileLock::Unreadable(Root() / "tree/unreadable");
    const HostRun run = Run({"scan", "--json", "--action", "delete", "tree"});

    // A file that is detected but cannot be deleted appears twice, as a detection with `failed`
    // and as an error. The unreadable one is an error only, since nothing is known of its
    // contents.
    EXPECT_THAT(run.Events("detection", {"path", "action"}),
                ElementsAre("tree/locked/marked.txt | failed", "tree/sub/marked.txt | delete"));
    EXPECT_THAT(run.Events("error", {"path"}), ElementsAre("tree/locked/marked.txt", "tree/unreadable"));
    EXPECT_FALSE(Exists("tree/sub/marked.txt"));
    EXPECT_TRUE(Exists("tree/clean.txt") && Exists("tree/unreadable"));
}

TEST_F(HostScan, WhatCannotBeScannedIsNamedAndNeverClean) {
    // With the marked file gone no detection is left, so status 2 below comes from the errors
    // alone.
    fs::remove_all(Root() / "tree/sub");
    Write("tree/secret", MARKER);
    fs::create_directory(Root() / "tree/closed");
    const FileLock secret = FileLock::Unreadable(Root() / "tree/secret");
    const FileLock closed = FileLock::Unreadable(Root() / "tree/closed");
    // Nobody writes to the pipe, so a host that simply opened it to read would wait without end.
    const bool hasPipe = MakeFifo(Root() / "pipe");

    for (const char* threads : {"1", "4"}) {
        Strings command = {"scan", "--json", "--threads", threads, "missing", "tree", "pipe", "tree/secret"};
        // `tree/secret` is expected twice, once from the walk through `tree` and once because it
        // is named itself. With the pipe there are 5 errors, without it 4; the 2 scanned files are
        // `clean.txt` and `empty`.
        Strings errors = {"missing", "pipe", "tree/closed", "tree/secret", "tree/secret"};
        if (!hasPipe) {
            std::erase(command, "pipe");
            std::erase(errors, "pipe");
        }
        const HostRun run = Run(command);
        EXPECT_THAT(run.Events("error", {"path"}), testing::ElementsAreArray(errors));
        EXPECT_EQ(run.Summary(), "2 | 0 | " + std::to_string(errors.size()));
        EXPECT_EQ(run.exitStatus, 2);
    }
}

TEST_F(HostScan, FollowsOnlyTheLinksThatTheUserNamed) {
    fs::create_directory(Root() / "links");
    std::error_code made;
    // A relative target counts from the folder that holds the link, so `../tree` leads from
    // `links` to the tree beside it.
    fs::create_directory_symlink(fs::path("..") / "tree", Root() / "links/folder", made);
    if (made == std::errc::function_not_supported) {
        GTEST_SKIP() << "The system makes no symbolic links: " << made.message();
    }
    ASSERT_FALSE(made) << made.message();
    fs::create_symlink(fs::path("..") / "tree" / "sub" / "marked.txt", Root() / "links/file");
    MakeFifo(Root() / "links/pipe");

    // Links and a pipe that the walk merely comes across are neither scanned nor errors, whereas a
    // pipe named on the command line is an error.
    EXPECT_EQ(Run({"scan", "--json", "links"}).Summary(), "0 | 0 | 0");
    EXPECT_THAT(Run({"scan", "--json", "links/folder/", "links/file"}).Events("detection", {"path"}),
                ElementsAre("links/file", "links/folder/sub/marked.txt"));
}

TEST_F(HostScan, ScansFilesOfAnyNameAndShowsThemSafely) {
    const Strings names = {"a\\b",   "a:b", "%TEMP%", "\"quoted\"", "*?",  "dot.",
                           "space ", "NUL", "Größe😀", "case",       "CASE"};
    for (const std::string& name : names) {
        if (!fs::path(name).has_parent_path()) {  // a name where the system does not take it for a folder and a file
            Write(portable::FromNarrowText("odd/" + name), MARKER);
        }
    }
    // All of them on Linux; on Windows those that it allows, as it names them.
    Strings expected;
    // The names are read back, not taken from `names`, because `case` and `CASE` become one file
    // where the system ignores case.
    for (const fs::path& file : fs::directory_iterator(Root() / "odd")) {
        expected.push_back("odd/" + portable::NarrowText(file.filename()));
    }
    EXPECT_THAT(Run({"scan", "--json", "--action", "delete", "odd"}).Events("detection", {"path"}),
                testing::UnorderedElementsAreArray(expected));
    // Every file was deleted, so the host opened each under its real name and did not just print
    // it properly. The folder is also empty for the next part.
    EXPECT_TRUE(fs::is_empty(Root() / "odd"));

    // The name holds the sequence that clears a terminal, a line break and a byte that is not
    // valid UTF-8.
    Write("odd/\x1b[2J\n\xff", MARKER);
    if (!Exists("odd/\x1b[2J\n\xff")) {
        GTEST_SKIP() << "The system allows no control characters in a file name, so none needs escaping";
    }
    EXPECT_THAT(Run({"scan", "odd"}).output, HasSubstr(R"(odd/\x1b[2J\x0a\xff: )"));
    EXPECT_THAT(Run({"scan", "--json", "odd"}).output, HasSubstr(R"("odd/\u001b[2J\u000a\udcff")"));
}

TEST_F(HostScan, ExcludesFoldersPatternsAndWhatASettingNames) {
    // The name begins like the excluded `tree/sub`, so it shows that a folder is excluded by its
    // whole name and not by a prefix.
    Write("tree/subway/marked.txt", MARKER);
    Write("tree/a.log", MARKER);
    Write("tree/b.tmp", MARKER);
    Write("tree/c.dat", MARKER);
    const HostRun run = Run({"scan", "--json", "--exclude", "tree/sub", "--exclude", "*.log", "--exclude", "tree/?.dat",
                             "--set", "OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST=tmp", "tree"});
    EXPECT_THAT(run.Events("detection", {"path"}), ElementsAre("tree/subway/marked.txt"));
    // Of seven files, four are left out: one by folder, two by pattern and one by the setting.
    // `clean.txt`, `empty` and `subway/marked.txt` remain.
    EXPECT_EQ(run.Summary(), "3 | 1 | 0");
}

TEST_F(HostScan, OwnRulesReplaceTheDefaultOnes) {
    // The rule matches the text of `clean.txt`. The marked file must not be reported, as the
    // default rule is no longer loaded.
    Write("own.yar", R"(rule Own_Rule { strings: $a = "nothing" condition: $a })");
    EXPECT_THAT(Run({"scan", "--json", "--rules", "own.yar", "tree"}).Events("detection", {"path", "name"}),
                ElementsAre("tree/clean.txt | Own_Rule"));
}

TEST_F(HostScan, MisuseEndsWithStatus2AndNamesTheMistake) {
    Write("broken.yar", "\nrule Broken { condition: $missing }");
    Write("empty.yar", "");
    const std::pair<Strings, const char*> cases[] = {
        {{"scan"}, "PATH"},
        {{"scan", "--action", "burn", "tree"}, "burn"},
        {{"scan", "--threads", "17", "tree"}, "17"},
        {{"scan", "--rules", "broken.yar", "tree"}, "broken.yar:2"},
        {{"scan", "--rules", "empty.yar", "tree"}, "empty.yar"},
        {{"scan", "--rules", "absent.yar", "tree"}, "absent.yar"},
        {{"scan", "--state", "tree/clean.txt", "tree"}, "clean.txt"},
        {{"scan", "--set", "OXEL_CFG_UNHEARD_OF=1", "tree"}, "OXEL_CFG_UNHEARD_OF"},
        {{"scan", "--set", "OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT=70000", "tree"}, "70000"},
    };
    for (const auto& [arguments, mistake] : cases) {
        const HostRun run = Run(arguments);
        EXPECT_EQ(run.exitStatus, 2) << mistake;
        EXPECT_THAT(run.errorOutput, HasSubstr(mistake));
        // Not even a summary is printed, so a script cannot take a refused command for a scan that
        // found nothing.
        EXPECT_THAT(run.output, IsEmpty());
    }
}

TEST_F(HostScan, AnyNumberOfThreadsGivesTheSameResult) {
    Strings marked = {"tree/sub/marked.txt"};
    for (int index = 0; index < 120; ++index) {
        // Short clean files follow long marked ones through the same buffers.
        const std::string name = "tree/many/" + std::to_string(index);
        // The marker lies behind 500 other bytes, far past the 5 bytes of a short file. A scan
        // that read on into what a buffer still holds from before would report short files too.
        Write(name, index % 3 == 0 ? std::string(500, 'x') + MARKER : "short");
        if (index % 3 == 0) {
            marked.push_back(name);
        }
    }
    for (const char* threads : {"1", "4", "16"}) {
        const HostRun run = Run({"scan", "--json", "--threads", threads, "tree"});
        EXPECT_THAT(run.Events("detection", {"path"}), testing::UnorderedElementsAreArray(marked)) << threads;
        // Every third of 120 files is marked, which makes 40. With the common tree that is 120 + 3
        // scanned and 40 + 1 detected.
        EXPECT_EQ(run.Summary(), "123 | 41 | 0") << threads;
    }
}

TEST_F(HostScan, AnInterruptStopsTheScanWhichStillEndsWithItsSummary) {
    if (!FileWatch::SeesUse()) {
        GTEST_SKIP() << "The system gives no notice of a file being read, so the test cannot tell when the scan "
                        "begins; nor has the host a console there for Ctrl-C to come from";
    }
    // Far more to scan than fits between the first file's opening and the signal's arrival.
    for (int index = 0; index < 2000; ++index) {
        Write("long/" + std::to_string(index), "");
        // The files are made empty and then extended to 2 MiB each, so nothing has to be written,
        // and most file systems store no blocks for them.
        fs::resize_file(Root() / "long" / std::to_string(index), 2 << 20);
    }
    for (const char* threads : {"1", "4"}) {
        // The watch has to exist before the host starts, or it could miss the first file being
        // opened.
        FileWatch watch(Root() / "long");
        HostProcess host = Start({"scan", "--json", "--threads", threads, "long", "tree"});
        EXPECT_TRUE(watch.WaitForUse());
        host.Interrupt();

        const HostRun run = Finish(host);
        // Both paths get an error, including `tree`, whose turn had not come.
        EXPECT_THAT(run.Events("error", {"path", "status"}), ElementsAre("long | 0x20180015", "tree | 0x20180015"));
        // The pattern allows 0 to 1999 scanned files, fewer than the 2000 in `long`. No detection
        // is expected, as the marked file lies in `tree`.
        EXPECT_THAT(run.Summary(), MatchesPattern(R"(1?[0-9]{1,3} \| 0 \| 2)"));
        EXPECT_EQ(run.exitStatus, 2);
    }
}

}  // namespace
}  // namespace oxel::test
