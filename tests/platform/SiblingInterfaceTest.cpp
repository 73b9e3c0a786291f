/*
 * Checks how the platform wrappers deal with a host's other interfaces and with impersonation.
 * Lookups are tested against a hand-made host that answers null and keeps a list of what it was
 * asked and handed back. Reports go through the fixture's organizer, where a scripted sink
 * inspects the request while it is being sent. Impersonation is observed through the requester and
 * the log lines that remain after a scope has closed.
 */
#include <bit>

#include "platform/PluginInterfaceClass.h"
#include "platform/ReportMessage.h"
#include "platform/ScopedImpersonation.h"
#include "standin/kit/AccessControl.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using SiblingInterfaceTest = Fixture;

/// A host that has no siblings at all, and notes what it is asked.
struct EmptyHost : PluginInterfaceOrganizer {
    // The callbacks capture nothing and get the host as their first argument, so they cast it back
    // to reach the lists.
    EmptyHost() {
        QueryInterface = [](PluginInterfaceOrganizer* self, InterfaceId id) -> InterfaceHandle {
            static_cast<EmptyHost*>(self)->queried.push_back(std::bit_cast<uint64_t>(id));
            return nullptr;
        };
        Release = [](PluginInterfaceOrganizer* self, InterfaceHandle handle) {
            static_cast<EmptyHost*>(self)->released.push_back(handle);
        };
    }

    std::vector<uint64_t> queried;
    std::vector<InterfaceHandle> released;
};

TEST_F(SiblingInterfaceTest, MissingSiblingIsNeverCalledButStillReleased) {
    EmptyHost host;
    {
        const PluginInterfaceClass korax(&host, ID_INTERFACE_KORAX);
        EXPECT_FALSE(korax.IsAcquired());
        // A missing sibling gives a status instead of a call through a null handle.
        EXPECT_EQ(korax.CallFunc(1, nullptr), Status{0xE0FF000D});
    }
    // The id is compared as one 64-bit number, with 100002 in the upper half and 10000 in the
    // lower. The null handle is then given back once, when korax leaves its scope.
    EXPECT_THAT(host.queried, ElementsAre(uint64_t{100002} << 32 | 10000));
    EXPECT_THAT(host.released, ElementsAre(nullptr));

    EXPECT_EQ(PluginInterfaceClass(nullptr, ID_INTERFACE_KORAX).CallFunc(1, nullptr), Status{0xE0FF000D});
}

TEST_F(SiblingInterfaceTest, ReportCarriesTheSendersMessageAndACopyOfIt) {
    const int context = 0;
    OXEL_DataHandleWrapper data(0x20642);
    data.PutUInt32(1, 77);
    Script({6, 61}).On(14097, [&](void* in, void* out) {
        const auto& request = *static_cast<ReportRequest*>(in);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(request.context, &context);
        EXPECT_EQ(ToUnderlying(request.record->kind), 2U);
        EXPECT_EQ(request.record->reportId, 0x30026005U);
        EXPECT_EQ(request.record->tag, 14U);

        // Clearing the record's data must leave the sender's message alone: 77 is still read
        // through request.data afterwards.
        OXEL_DataHandleWrapper copy(request.record->data);
        EXPECT_EQ(copy.UInt32Or(1), 77U);
        copy.Clear();
        EXPECT_EQ(OXEL_DataHandleWrapper(request.data).UInt32Or(1), 77U);
        return Status{0xE0001234};
    });

    // Send passes on the sink's own status unchanged.
    EXPECT_EQ(ReportMessage(Organizer(), ReportKind::Event, 0x30026005).Send(&context, data), Status{0xE0001234});
}

TEST_F(SiblingInterfaceTest, ReportNeedsAnOrganizerAndASink) {
    // A null organizer and an organizer without a sink are told apart by their statuses.
    EXPECT_EQ(ReportMessage(nullptr, ReportKind::Notice, 1).Send(nullptr, {}), Status{0xE0FF0005});
    EXPECT_EQ(ReportMessage(Organizer(), ReportKind::Notice, 1).Send(nullptr, {}), Status{0xE0FF0010});
}

TEST_F(SiblingInterfaceTest, ImpersonationEndsWithItsScopeAndLogsOnlyAFailedRevert) {
    // The first result is for the impersonation, the second for the revert.
    standin::SetImpersonationResults(OXEL_SUCCESS, Status{0xE0FF0001});
    {
        const ScopedImpersonation impersonation(12, 34, "revert: ");
        EXPECT_EQ(standin::ImpersonatedRequester(), (standin::Requester{.threadId = 12, .processId = 34}));
    }
    // The requester is gone although the revert reported a failure, and that failure is logged
    // once.
    EXPECT_FALSE(standin::ImpersonatedRequester());
    EXPECT_EQ(Log().Count("revert: 0xe0ff0001", 5), 1U);

    // Neither scope below has an impersonation to revert: the first is refused, the second never
    // asks for one. The count therefore stays at the 1 from above.
    standin::SetImpersonationResults(Status{0xE0FF0001}, Status{0xE0FF0001});
    { const ScopedImpersonation refused(12, 34, "revert: "); }
    { const ScopedImpersonation unused("revert: "); }
    EXPECT_EQ(Log().Count("revert: "), 1U);
}

}  // namespace
}  // namespace oxel::test
