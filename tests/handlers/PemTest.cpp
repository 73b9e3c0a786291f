/*
 * Checks how a policy enforcement scan turns the action word written by the engine into the item's
 * status and the scan's result.
 */
#include "platform/abi/engines/Rampart.h"
#include "support/ModuleFixture.h"

namespace oxel::test {
namespace {

using Pem = ModuleFixture;

TEST_F(Pem, ActionWordAloneDecides) {
    StartModule();
    const struct {
        std::uint32_t action;
        std::uint32_t verdict;
        // Rows that leave this out expect 0x20FF0000: action 0 gives the item 0x20080002 while
        // Scan returns 0x20FF0000, but action 1 gives 0x20080003 for both.
        std::uint32_t result = 0x20FF0000;
    } cases[] = {
        {0, 0x20080002}, {1, 0x20080003, 0x20080003}, {2, 0xE0080002}, {3, 0x20080002}, {4, 0xE0080004}, {5, 5}, {8, 8},
        {9, 0x20080002}, {0xFFFFFFFF, 0x20080002}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.action);
        TaskRecord judged;
        Script(ID_INTERFACE_RAMPART_ENGINE).On<RampartPemRequest>(0x2032001A, [&](RampartPemRequest& request) {
            EXPECT_EQ(static_cast<void*>(request.event), reinterpret_cast<std::byte*>(&judged) + 1008);
            *request.action = RampartAction{each.action};
            // The call fails in each row, so the expected statuses can come only from the word
            // written above.
            return OXEL_ERR_FAIL;
        });
        ScanTask task = ScanTask::Realtime(ScanType::PolicyEnforcement);
        task.Item().pemTask = &judged;
        EXPECT_EQ(Scan(task), Status{each.result});
        EXPECT_EQ(task.Item().status, Status{each.verdict});
    }
}

TEST_F(Pem, NeedsATaskButNoEngine) {
    StartModule();
    ScanTask task = ScanTask::Realtime(ScanType::PolicyEnforcement);
    task.Item().pemTask = nullptr;
    EXPECT_EQ(Scan(task), Status{0xE0FF0007});

    // No engine is scripted here, and a task that is present is enough for success.
    task.Item().pemTask = &task.task;
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(task.Item().status, Status{});
}

}  // namespace
}  // namespace oxel::test
