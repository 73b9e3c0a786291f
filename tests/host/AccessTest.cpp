/*
 * Runs the host's access command on real files and compares its JSON events, its summary of
 * scanned, detected and errors, and its exit status. A file gets a verdict only if it was scanned
 * or excluded; otherwise it gets an error. The exit status is 0 when nothing was found, 1 after a
 * detection and 2 when files could not be scanned.
 */
#include <gmock/gmock.h>

#include "FileLock.h"
#include "HostFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

class HostAccess : public HostFixture {
protected:
    HostAccess() {
        Write("clean.txt", "nothing");
        Write("marked.txt", MARKER);
    }
};

TEST_F(HostAccess, AllowsCleanAndExcludedFilesAndBlocksDetectedOnes) {
    Write("marked.log", MARKER);
    const HostRun run = Run({"access", "--json", "--exclude", "*.log", "clean.txt", "marked.txt", "marked.log"});
    // Events are compared in path order, not in the order of the arguments. The excluded file is
    // allowed in spite of its marker and is not counted as scanned.
    EXPECT_THAT(run.Events("access", {"path", "verdict"}),
                ElementsAre("clean.txt | allowed", "marked.log | allowed", "marked.txt | blocked"));
    EXPECT_EQ(run.Summary(), "2 | 1 | 0");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Exists("marked.txt"));

    const HostRun clean = Run({"access", "clean.txt"});
    EXPECT_EQ(clean.output, "clean.txt: allowed\n1 scanned, 0 detected, 0 errors\n");
    EXPECT_EQ(clean.exitStatus, 0);
}

TEST_F(HostAccess, GivesNoVerdictOnWhatWasNotScanned) {
    const FileLock unreadable = FileLock::Unreadable(Root() / "marked.txt");
    // The marker lies behind 1 MiB of filler, so a scan that gave up part of the way would wrongly
    // allow the file.
    Write("large", std::string(1 << 20, 'x') + MARKER);
    const HostRun run = Run(
        {"access", "--json", "--set", "OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE=1", "marked.txt", "large", "missing", "."});
    EXPECT_THAT(run.Events("access", {"path"}), testing::IsEmpty());
    EXPECT_THAT(run.Events("error", {"path"}), ElementsAre(".", "large", "marked.txt", "missing"));
    EXPECT_EQ(run.exitStatus, 2);
}

TEST_F(HostAccess, WaitsForActionsThatAreStillPending) {
    const HostRun run = Run({"access", "--action", "delete", "--set", "OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION=1",
                             "--set", "OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS=500", "--log-level", "2",
                             "--json", "marked.txt", "clean.txt"});
    // The log line proves that the delayed path was taken. The host has to outlast the 500 ms, or
    // the file would still exist below.
    EXPECT_THAT(run.errorOutput, testing::HasSubstr("Start to process realtime asynchronous scan action task."));
    EXPECT_THAT(run.Events("access", {"verdict"}), ElementsAre("allowed", "blocked"));
    EXPECT_THAT(run.Events("detection", {"path", "action"}), ElementsAre("marked.txt | delete"));
    EXPECT_EQ(run.Summary(), "2 | 1 | 0");
    EXPECT_FALSE(Exists("marked.txt"));
}

}  // namespace
}  // namespace oxel::test
