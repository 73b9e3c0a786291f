/*
 * Checks rule sets that are built on another thread while their object can already be used. Each
 * test hands InBackground a callable and looks on from outside: a scan or Await blocks until the
 * callable has ended, and so does the destructor. An exception from the callable comes out of
 * Await and Image, but turns a scan's result into one that is not completed. MARKED is the shared
 * sample that the default rules match.
 */
#include "standin/siblings/engine/Rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/TemporaryFolder.h"

namespace oxel::standin {
namespace {

using testing::HasSubstr;

// Put together at run time, so that the test program does not hold the marker.
const std::string MARKED = std::string("a line with OXEL-HARMLESS") + "-TEST-MARKER in it";

ByteView BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(BackgroundRules, AScanWaitsForTheRulesAndFindsWhatTheyName) {
    std::promise<void> release;
    // The callable holds its own share of the promise's state and blocks on it, so the rules
    // cannot be ready before release is set.
    const Rules rules = Rules::InBackground([held = release.get_future().share()] {
        held.wait();
        return Rules::Default();
    });
    std::future<Match> scan = std::async(std::launch::async, [&] { return rules.Scan(BytesOf(MARKED)); });
    // Fifty milliseconds without a result show that the scan blocks instead of answering without
    // rules.
    EXPECT_EQ(scan.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    release.set_value();
    const Match match = scan.get();
    EXPECT_TRUE(match.completed);
    EXPECT_EQ(match.rule, "Oxel_Test_Marker");
    EXPECT_NO_THROW(rules.Await());
}

// The scan starts waiting at every moment of the rules' first two milliseconds, thousands of times, so that a wake-up
// that is lost now and then, as it was with the atomic wait of mingw-w64's runtime, hangs the test.
TEST(BackgroundRules, EveryScanThatWaitsIsWokenWhenTheyAreReady) {
    Rules ready = Rules::Default();
    for (int round = 0; round < 2000; ++round) {
        const Rules rules = Rules::InBackground([&] { return ready; });
        // Runs from 0 to 1990 microseconds in steps of 10 and starts over every 200 rounds, so
        // each delay is tried ten times. Round 203, for one, waits 30 microseconds.
        const auto delay = std::chrono::microseconds(round % 200 * 10);
        // Spins, because a sleep could overrun a delay of a few microseconds by far more than its
        // length.
        for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < delay;) {
        }
        ASSERT_EQ(rules.Scan(BytesOf(MARKED)).rule, "Oxel_Test_Marker") << round;
    }
}

TEST(BackgroundRules, RulesThatFailTellWhyAndLeaveNothingFoundClean) {
    const test::TemporaryFolder folder;
    const auto file = folder.Path() / "broken.yar";
    std::ofstream(file) << "\nrule Broken { condition: $missing }";
    // The second set fails inside a nested background load, so the error must pass through both
    // with its text intact.
    const Rules failed[] = {
        Rules::InBackground([&] { return Rules::FromFile(file); }),
        Rules::InBackground([&] { return Rules::InBackground([&] { return Rules::FromFile(file); }); }),
    };
    for (const Rules& rules : failed) {
        try {
            rules.Await();
            ADD_FAILURE() << "rules that do not compile were taken";
        } catch (const RulesError& error) {
            EXPECT_THAT(error.what(), HasSubstr("broken.yar:2"));
        }
        // A scan does not throw here. Even the bytes without the marker must come back as not
        // completed, so that a caller can tell "not scanned" from "nothing found".
        for (const std::string_view bytes : {std::string_view(MARKED), std::string_view("clean")}) {
            const Match match = rules.Scan(BytesOf(bytes));
            EXPECT_FALSE(match.completed) << bytes;
            EXPECT_TRUE(match.rule.empty()) << bytes;
        }
        EXPECT_THROW(std::ignore = rules.Image(), RulesError);
    }
}

TEST(BackgroundRules, GoingAwayBeforeTheyAreReadyWaitsForThem) {
    std::atomic<bool> finished = false;
    {
        const Rules rules = Rules::InBackground([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
            return Rules::Default();
        });
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace oxel::standin
