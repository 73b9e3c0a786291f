#include "platform/abi/services/CommandRegistry.h"
#include "platform/abi/services/TaskManager.h"
#include "standin/siblings/services/EventProcessor.h"
#include "standin/siblings/services/TaskManager.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using PlatformServices = Fixture;

// Events and tasks register with the same three items. The caller chooses which one carries the
// topic, an event's id or a command's, while the module and interface ids stay the same.
OXEL_DataHandleWrapper Registration(MessageId topicItem, std::uint32_t topic) {
    OXEL_DataHandleWrapper message;
    message.PutUInt32(topicItem, topic);
    message.PutUInt32(MSG_ID_MODULE_ID, 11);
    message.PutUInt32(MSG_ID_INTERFACE_ID, 111);
    return message;
}

TEST_F(PlatformServices, AnEventReachesAnObserverOnlyWhileItIsRegistered) {
    ScriptedSibling& module = Script(ID_INTERFACE_SCAN_MANAGER);
    standin::EventProcessor events(*Organizer());
    OXEL_DataHandleWrapper registration = Registration(MSG_ID_EVENT_ID, 7);
    // Posts whatever the answer was, so that an unwanted event is sent as well and the final count
    // can show that it reached nobody.
    const auto post = [&](std::uint32_t id) {
        PlatformEvent event{.eventId = id};
        bool wanted = false;
        EXPECT_EQ(events.CallFunc(CMD_IS_EVENT_WANTED, &id, &wanted), OXEL_SUCCESS);
        EXPECT_EQ(events.CallFunc(CMD_POST_EVENT, &event, nullptr), OXEL_SUCCESS);
        return wanted;
    };

    EXPECT_EQ(events.CallFunc(CMD_REGISTER_EVENT, &registration, nullptr), OXEL_SUCCESS);
    EXPECT_TRUE(post(7));
    EXPECT_FALSE(post(8));
    EXPECT_EQ(events.CallFunc(CMD_UNREGISTER_EVENT, &registration, nullptr), OXEL_SUCCESS);
    EXPECT_FALSE(post(7));
    // Three events were posted, 7, 8 and 7 again, and just the first met a registration.
    EXPECT_EQ(module.Count(CMD_POST_EVENT), 1U);
}

TEST_F(PlatformServices, TasksAreRaisedWhenDueWithTheirHandler) {
    ScriptedSibling& module = Script(ID_INTERFACE_SCAN_MANAGER);
    ScriptedSibling& flow = Script(ID_INTERFACE_MANUAL_SCAN_FLOW);
    standin::TaskManager tasks(*Organizer());
    const auto add = [&](CommandId command, TaskTicks delay) {
        OXEL_DataHandleWrapper registration = Registration(MSG_ID_REGISTER_COMMAND_ID, command);
        EXPECT_EQ(tasks.CallFunc(CMD_REGISTER_TASK_HANDLER, &registration, nullptr), OXEL_SUCCESS);
        TaskRecord task{.command = command, .dueTime = DueIn(delay)};
        EXPECT_EQ(tasks.CallFunc(CMD_ADD_TASK, &task, nullptr), OXEL_SUCCESS);
    };

    // The task that is an hour off goes in first, so a manager that took tasks in order of arrival
    // would hold up the two behind it. It does not come due here, which is why command 1 is
    // missing from the list below.
    add(1, 1h);
    add(2, 0ms);
    // This command arrives at the manual scan flow, not at the module, although its registration
    // carries the same module and interface ids. It is due after command 2, so waiting for it
    // gives that one its time too.
    add(CMD_MANUAL_FLOW_RESCAN_FILE, 10ms);
    EXPECT_TRUE(flow.WaitForCall(CMD_MANUAL_FLOW_RESCAN_FILE));
    tasks.Stop();
    EXPECT_THAT(module.Commands(), ElementsAre(2));
}

// Stopped at once, the thread may not wait yet; stopped later, it waits for a task an hour off. Under Wine, about one
// in some thousand such stops of a thread that waited with a stop token never ended.
TEST_F(PlatformServices, TheTaskThreadEndsWhenStoppedBeforeOrWhileItWaits) {
    Script(ID_INTERFACE_SCAN_MANAGER);
    OXEL_DataHandleWrapper registration = Registration(MSG_ID_REGISTER_COMMAND_ID, 1);
    for (int round = 0; round < 3000; ++round) {
        standin::TaskManager tasks(*Organizer());
        // Odd rounds, 1500 of the 3000, queue the distant task, so that Stop alone can end the
        // wait.
        if (round % 2 == 1) {
            ASSERT_EQ(tasks.CallFunc(CMD_REGISTER_TASK_HANDLER, &registration, nullptr), OXEL_SUCCESS);
            TaskRecord task{.command = 1, .dueTime = DueIn(1h)};
            ASSERT_EQ(tasks.CallFunc(CMD_ADD_TASK, &task, nullptr), OXEL_SUCCESS);
        }
        tasks.Stop();
    }
}

}  // namespace
}  // namespace oxel::test
