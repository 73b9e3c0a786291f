// Lives of the module, from loading to unloading, in each of which one sibling call fails or one sibling is absent.
#include <algorithm>
#include <span>
#include <tuple>

#include "Scenario.h"
#include "platform/abi/services/ReportSink.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using testing::PrintToString;

struct Fault {
    SiblingCall failing{};
    std::size_t occurrence = 0;  ///< Of that call, from 1; 0 fails none.
    std::optional<InterfaceId> absent{};
    bool absentOnlyAfterStart = false;
};

struct Outcome {
    Status status = OXEL_ERR_INIT_FAILED;
    bool threatCameOut = false;
    std::vector<SiblingCall> calls;
    std::optional<SiblingCall> failedCall;

    /// How often the call got through to its sibling.
    [[nodiscard]] std::size_t Delivered(SiblingCall call) const {
        return std::ranges::count(calls, call) - (failedCall == call ? 1 : 0);
    }
};

bool Contains(const auto& list, const auto& optional) {
    return optional && std::ranges::find(list, *optional) != list.end();
}

/// As a host does it, which goes no further than the first step that fails.
bool TryStartModule(TestOrganizer* organizer) {
    return Succeeded(Plugin_Interface_Initialize(organizer)) && Succeeded(Plugin_Interface_PostInitialize()) &&
           Succeeded(ModuleFixture::Notify(Notification::Start));
}

/// What the module has read about a context outlasts its lives, and would not be asked for again.
std::string UnusedContextId() {
    static int count = 0;
    return "context-" + std::to_string(++count);
}

/// A real-time file access has its answer in the item alone, blank for a clean file; elsewhere the action manager
/// learns of a threat too.
bool ThreatCameOut(ScanTask& task, const Outcome& outcome) {
    const bool isFileAccess = task.hasAccess && task.Item().type == ScanType::File;
    const std::size_t actions = outcome.Delivered({ID_INTERFACE_ACTION_MANAGER, NOTIFY_ID_DO_ACTION}) +
                                outcome.Delivered({ID_INTERFACE_ACTION_MANAGER, NOTIFY_ID_DO_PMS_ACTION});
    const Status verdict = task.Item().status;
    return Failed(verdict) || (isFileAccess ? verdict != Status{} : actions != 0);
}

Outcome LiveThrough(Stage& stage, const Fault& fault) {
    ScanFixture& world = stage.World();
    TestOrganizer& organizer = *world.Organizer();
    organizer.FailCall(fault.failing, fault.occurrence);
    if (fault.absent && !fault.absentOnlyAfterStart) {
        organizer.Remove(*fault.absent);
    }

    Outcome outcome;
    std::optional<ScanTask> task;
    if (TryStartModule(&organizer)) {
        if (fault.absent) {
            organizer.Remove(*fault.absent);
        }
        task = stage.Request();
        SetFieldText(task->task.header.ContextId, UnusedContextId());
        outcome.status = ModuleFixture::Scan(*task);
    }
    ModuleFixture::UnloadModule();  // Also waits for the actions that the request has left to other threads.

    outcome.calls = organizer.Calls();
    outcome.failedCall = organizer.FailedCall();
    outcome.threatCameOut = task && ThreatCameOut(*task, outcome);

    const bool closingFailed = outcome.failedCall && outcome.failedCall->command == CMD_KORA_ENG_DEINITIALIZE_CONTEXT;
    EXPECT_LE(world.Engine().DropOpenContexts(), closingFailed ? 1u : 0u) << "An engine context was left open.";

    const bool sinkFailed = fault.absent == ID_INTERFACE_REPORT ||
                            outcome.failedCall == SiblingCall{ID_INTERFACE_REPORT, CMD_REPORT_MESSAGE};
    if (task && task->request.kind == RequestKind::Manual && !sinkFailed) {
        EXPECT_EQ(world.LastProgress().currentObject, TEXT("Scanning accomplished"));
    }
    return outcome;
}

class FaultSweep : public testing::TestWithParam<Scenario> {
protected:
    /// A faultless life, after which what lives with the process is made: some settings are asked for only once in a
    /// process, and the framework, the threads' runtime and the system make on first use what they keep (the record
    /// of the test's thread, the debugger output's lock). Its own fixture still checks what it leaks.
    static void WarmUp() { std::ignore = LiveThrough(*GetParam().makeStage(), {}); }

    /// Gives the outcome, having checked that nothing leaked and that the threat did not pass as clean.
    static Outcome Try(const Fault& fault) {
        const HandleCount handles;
        Outcome outcome = LiveThrough(*GetParam().makeStage(), fault);
        SCOPED_TRACE("failed: " + PrintToString(outcome.failedCall) + ", status: " + PrintToString(outcome.status));
        EXPECT_EQ(handles.LeftOpen(), 0) << "A Windows handle was left open." << handles.DescribeOpened();
        if (Succeeded(outcome.status)) {
            ExpectSuccessIsEarned(GetParam(), fault, outcome);
        }
        return outcome;
    }

private:
    static void ExpectSuccessIsEarned(const Scenario& scenario, const Fault& fault, const Outcome& outcome) {
        if (Contains(scenario.mayBeAbsent, fault.absent) || Contains(scenario.mayFail, outcome.failedCall)) {
            return;
        }
        EXPECT_GE(outcome.Delivered(scenario.examination), scenario.objects) << "An object was never scanned.";

        // Without the action manager's word nothing is done about a detection, and the access is allowed.
        const std::optional<InterfaceId> culprit = outcome.failedCall ? outcome.failedCall->sibling : fault.absent;
        EXPECT_TRUE(outcome.threatCameOut || culprit == ID_INTERFACE_ACTION_MANAGER) << "The threat passed as clean.";
    }
};

/// Those that the module called, and those that it may hold without calling.
std::vector<InterfaceId> SiblingsOf(const Outcome& outcome) {
    std::vector siblings{ID_INTERFACE_KORA_ENGINE, ID_INTERFACE_KORAX,      ID_INTERFACE_ACTION_MANAGER,
                         ID_INTERFACE_LFA,         ID_INTERFACE_KRB_ENGINE, ID_INTERFACE_TASK_MANAGER};
    for (const SiblingCall& call : outcome.calls) {
        if (std::ranges::find(siblings, call.sibling) == siblings.end()) {
            siblings.push_back(call.sibling);
        }
    }
    return siblings;
}

TEST_P(FaultSweep, NoFaultOfASiblingLeaksOrLetsTheThreatPassAsClean) {
    if (GetParam().needsStandin != nullptr) {
        OXEL_NEEDS_STANDIN(GetParam().needsStandin);
    }
    WarmUp();
    const Outcome faultless = Try({});
    ASSERT_EQ(faultless.status, OXEL_SUCCESS);
    ASSERT_TRUE(faultless.threatCameOut);

    const std::span calls(faultless.calls);
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const std::size_t occurrence = std::ranges::count(calls.first(index + 1), calls[index]);
        SCOPED_TRACE("occurrence " + std::to_string(occurrence));
        // How many progress reports go out, and how many workers of a pool open an engine context, depends on how
        // the threads run: a fault that found no such call is tried again a few times before it counts as missed.
        const bool mayBeMissed = calls[index].sibling == ID_INTERFACE_REPORT;
        const int attempts = mayBeMissed ? 1 : 5;
        bool hit = false;
        for (int attempt = 0; attempt < attempts && !hit; ++attempt) {
            hit = Try({.failing = calls[index], .occurrence = occurrence}).failedCall.has_value();
        }
        EXPECT_TRUE(hit || mayBeMissed) << PrintToString(calls[index]);
    }
    for (const InterfaceId sibling : SiblingsOf(faultless)) {
        for (const bool afterStart : {false, true}) {
            SCOPED_TRACE("absent: " + PrintToString(sibling) + (afterStart ? " after the start" : ""));
            Try({.absent = sibling, .absentOnlyAfterStart = afterStart});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, FaultSweep, testing::ValuesIn(AllScenarios()), testing::PrintToStringParamName());

}  // namespace
}  // namespace oxel::test
