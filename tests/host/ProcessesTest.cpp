/*
 * Runs the host's `memory` and `processes` commands against children that the tests start
 * themselves, and checks the events, the summary, the plain output and the exit status. The
 * children echo what they are sent, so a test can put a marker into a child's memory while it
 * runs, or behind the program's code on disk before it starts. After each run the tests also look
 * at whether the child still lives and its file still exists, since a scan must end or remove no
 * more than it was asked to.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "HostFixture.h"
#include "ProcessFacts.h"
#include "standin/siblings/processes/ProcessTable.h"
#include "support/ChildProcess.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Finds the math library among the regions mapped into this very process and gives the path it was
// loaded from. The result is empty if the library is not mapped.
fs::path MathLibrary() {
    for (const standin::MemoryRegion& region : standin::RegionsOf(GetCurrentProcessId())) {
        // Only the file name is compared, as the folder differs from one Linux distribution to
        // another.
        if (fs::path(region.name).filename() == "libm.so.6") {
            return region.name;
        }
    }
    return {};
}

class HostProcesses : public HostFixture {
protected:
    /// A program of the test's own, with `tail` behind its code.
    std::string CopyOfCat(const std::string& name, const std::string& tail = {}) const {
        // A copy has a path of its own, so excluding it or finding it in an event concerns no
        // other program. The copy fails if the name is already taken, so a test uses each name
        // once.
        fs::copy_file(ChildProcess::EchoCommand().front(), Root() / name);
        // Bytes appended behind the program do not keep it from running. The temporary stream
        // closes at the end of this statement, which matters because Linux refuses to start a file
        // that is still open for writing.
        std::ofstream(Root() / name, std::ios::binary | std::ios::app) << tail;
        return (Root() / name).string();
    }

    HostRun ScanMemory(const ChildProcess& child, Strings options = {}) const {
        // The command and the process go in front of the caller's options, so the run reads, for
        // example, `memory --json 123 --action delete`.
        options.insert(options.begin(), {"memory", "--json", std::to_string(child.Id())});
        return Run(options);
    }
};

// Each round scans one child four times: before the marker, with its image excluded, with the
// default action, and with the action under test. The order matters, as the last run may end the
// child.
TEST_F(HostProcesses, MemoryFindsAMarkerAndEndsTheProcessOnlyOnRequest) {
    const std::string image = CopyOfCat("program");
    for (const std::string action : {"quarantine", "delete"}) {
        const ChildProcess child({image});
        const std::string name = "process " + std::to_string(child.Id()) + " (" + image + ")";
        const std::string shownName = fs::path(name).generic_string();  // as Events gives it
        const HostRun clean = ScanMemory(child, {"--action", action});
        EXPECT_EQ(clean.Summary(), "1 | 0 | 0") << clean.output;
        EXPECT_EQ(clean.exitStatus, 0);

        ASSERT_TRUE(child.Echo("........" + MARKER));
        // The marker is already in memory here, so 0 detections come from the exclusion alone. The
        // excluded process is not counted as scanned either.
        EXPECT_EQ(ScanMemory(child, {"--action", action, "--exclude", image}).Summary(), "0 | 0 | 0");
        const HostRun reported = ScanMemory(child);
        EXPECT_THAT(reported.Events("detection", {"path", "name", "action"}),
                    ElementsAre(shownName + " | Oxel_Test_Marker | report"));
        ASSERT_TRUE(child.IsAlive());

        // Run without `--json`, so that the wording of the plain output is checked too.
        const HostRun ended = Run({"memory", "--action", action, std::to_string(child.Id())});
        if (!TellsCriticalProcesses()) {  // then the module leaves it running, and the host says so
            EXPECT_EQ(ended.output, name + ": Oxel_Test_Marker\n1 scanned, 1 detected, 1 error\n");
            EXPECT_TRUE(child.IsAlive());
            continue;
        }
        EXPECT_EQ(ended.output, name + ": Oxel_Test_Marker (ended)\n1 scanned, 1 detected, 0 errors\n");
        EXPECT_EQ(ended.exitStatus, 1);
        EXPECT_FALSE(child.IsAlive());
        // Both actions act on the process alone. The second round also needs the file, as it
        // starts its child from the same image.
        EXPECT_TRUE(Exists("program"));
    }
    if (!TellsCriticalProcesses()) {
        GTEST_SKIP() << "The system cannot say whether a process is critical to it, so the module ended none";
    }
}

TEST_F(HostProcesses, MemoryMatchesARuleWhoseStringsLieInDifferentRegions) {
    Write("rules.yar",
          R"(rule Both { strings: $heap = "zq-in-the-heap" $stack = "zq-on-the-stack" condition: all of them })");
    // The argument is in the child's memory from its start, the other string only after the echo.
    // So the first scan sees one of the two strings and must not match.
    const ChildProcess child({ChildProcess::EchoCommand().front(), "-", "zq-on-the-stack"});
    EXPECT_EQ(ScanMemory(child, {"--rules", "rules.yar"}).exitStatus, 0);
    ASSERT_TRUE(child.Echo("zq-in-the-heap"));
    EXPECT_THAT(ScanMemory(child, {"--rules", "rules.yar"}).Events("detection", {"name"}), ElementsAre("Both"));
}

TEST_F(HostProcesses, MemoryThatCannotBeReadIsNotClean) {
    // Linux gives no process a number above 4194304, so this one cannot exist there.
    const HostRun nobody = Run({"memory", "--json", "16777216"});
    EXPECT_THAT(nobody.Events("error", {"reason"}), ElementsAre("not scanned: there is no such process"));
    EXPECT_EQ(nobody.exitStatus, 2);
    EXPECT_EQ(Run({"memory", "0"}).exitStatus, 2);

    // The pages of a library that has been cut short are still mapped, and can no longer be read.
    if (!HasStandin()) {
        GTEST_SKIP() << "Windows lets no library that is loaded be cut short";
    }
    const std::string library = (Root() / "library.so").string();
    fs::copy_file(MathLibrary(), library);
    // `env` replaces itself with `cat` and keeps its process number, so the child's number is that
    // of the process that has the library mapped.
    const ChildProcess child({"/usr/bin/env", "LD_PRELOAD=" + library, "/bin/cat"});
    // Cutting the file short keeps it the same file, so the mapping loses its pages. Removing it
    // would not do, since the mapping would keep the contents readable.
    fs::resize_file(library, 0);
    const HostRun run = ScanMemory(child, {"--action", "delete"});
    EXPECT_THAT(run.Events("error", {"reason"}), ElementsAre("not scanned: cannot be read"));
    EXPECT_EQ(run.Summary(), "0 | 0 | 1");
    EXPECT_EQ(run.exitStatus, 2);
    // Even with `delete`, a process that could not be read is left running.
    EXPECT_TRUE(child.IsAlive());
}

TEST_F(HostProcesses, ProcessesReportsInfectedAndVanishedFilesAndTouchesNothing) {
    const std::string infected = CopyOfCat("infected", MARKER);
    const std::string vanished = CopyOfCat("vanished");
    const std::string script = (Root() / "script").string();
    Write("script", MARKER);
    // Two children run the same infected file, which must still be reported once. The script is
    // not run, but merely named on the first child's command line.
    const ChildProcess first({infected, "-", script});
    const ChildProcess second({infected});
    const ChildProcess third({vanished});
    // Windows lets no running program's file be removed, but lets it be moved away.
    if (std::error_code removed; !fs::remove(vanished, removed)) {
        fs::rename(vanished, vanished + ".moved");
    }

    // The other processes of the machine are scanned too; most of their files are left out to save time.
    const char* const windows = std::getenv("SystemRoot");
    // The action is `delete`, yet the detections below must say `report`, and the files must still
    // be there at the end.
    const HostRun run = Run({"processes", "--json", "--action", "delete", "--exclude", windows ? windows : "/usr"});
    const Strings detections = run.Events("detection", {"path", "action"});
    EXPECT_THAT(detections, Contains(fs::path(infected).generic_string() + " | report").Times(1));
    if (GivesCommandLines()) {
        EXPECT_THAT(detections, Contains(fs::path(script).generic_string() + " | report"));
    }
    EXPECT_THAT(run.Events("error", {"path"}), Contains(HasSubstr(fs::path(vanished).generic_string())));
    EXPECT_THAT(run.Events("error", {"path"}), testing::Not(Contains(HasSubstr("/process ")))) << "a label is no path";
    // The run has errors as well as detections, and the detection decides the status.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(first.IsAlive() && Exists("infected") && Exists("script"));
}

}  // namespace
}  // namespace oxel::test
