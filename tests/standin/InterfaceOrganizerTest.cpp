#include <gtest/gtest-spi.h>

#include <thread>

#include "platform/PluginInterfaceClass.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using InterfaceOrganizerTest = Fixture;

TEST_F(InterfaceOrganizerTest, HandleOutlivesTheRemovalOfItsSibling) {
    Script(ID_INTERFACE_KORAX).Answer(7, Status{0x20000007});
    const PluginInterfaceClass held(Organizer(), ID_INTERFACE_KORAX);
    Organizer()->Remove(ID_INTERFACE_KORAX);

    EXPECT_FALSE(PluginInterfaceClass(Organizer(), ID_INTERFACE_KORAX).IsAcquired());
    EXPECT_EQ(held.CallFunc(7, nullptr), Status{0x20000007});
    EXPECT_EQ(Organizer()->OutstandingHandles(), 1);
}

TEST_F(InterfaceOrganizerTest, SiblingsComeAndGoWhileCallsRun) {
    ScriptedSibling sibling;
    standin::InterfaceOrganizer organizer;
    {
        const std::jthread caller([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                const PluginInterfaceClass handle(&organizer, {1, 49});
                EXPECT_EQ(Succeeded(handle.CallFunc(7, nullptr)), handle.IsAcquired());
            }
        });
        for (uint32_t id = 0; id < 50; ++id) {
            organizer.Register({1, id}, sibling);
            organizer.Remove({1, id});
            organizer.Register({1, id}, sibling);
        }
        EXPECT_TRUE(sibling.WaitForCall(7, 10));
    }
    EXPECT_EQ(organizer.OutstandingHandles(), 0);
}

TEST_F(InterfaceOrganizerTest, InjectedFailureHitsOneCallAndSparesTheSibling) {
    ScriptedSibling& sibling = Script(ID_INTERFACE_KORAX);
    const PluginInterfaceClass handle(Organizer(), ID_INTERFACE_KORAX);
    Organizer()->FailCall(2);

    for (const CommandId command : {1, 2, 3}) {
        EXPECT_EQ(Failed(handle.CallFunc(command, nullptr)), command == 2);
    }
    EXPECT_THAT(sibling.Commands(), ElementsAre(1, 3));
    EXPECT_EQ(Organizer()->FailedCall(), (SiblingCall{ID_INTERFACE_KORAX, 2}));
}

TEST(FixtureTest, FailsATestThatLeaks) {
    struct InnerTest final : Fixture {
        void TestBody() override {}
    };
    std::optional<OXEL_DataHandleWrapper> message;

    EXPECT_NONFATAL_FAILURE(
        {
            InnerTest test;
            test.Organizer()->QueryInterface(test.Organizer(), ID_INTERFACE_CONFIG_MANAGER);
        },
        "interface was not released");
    EXPECT_NONFATAL_FAILURE(
        {
            const InnerTest test;
            message.emplace();
        },
        "message was not destroyed");
}

}  // namespace
}  // namespace oxel::test
