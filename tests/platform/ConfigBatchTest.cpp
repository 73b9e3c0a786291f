/*
 * Tests the batches in which settings are read and stored: variables are registered with a helper,
 * one submit exchanges them all with the configuration service, and a reset empties the batch.
 * Some tests use the service that the fixture provides, others record the raw request, hand in a
 * made-up reply, or work on the batch and command classes without the helper. Much of it turns on
 * the two levels of failure, that of the whole exchange and that of a single key, and on which
 * variables are left as they were.
 */
#include <limits>

#include "platform/config/ConfigHelper.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// Put into a status before a call, to tell one that was written from one that was left alone. A
// new `ConfigResult` starts with the same status.
constexpr Status PRESET{0xE0FF0001};

class ConfigBatchTest : public Fixture {
protected:
    /// Stores the value through one batch and reads it back through another.
    template <class T>
    T RoundTrip(const T& value) {
        // The status is filled in by the submit, not by `AddSubmit`, so it is checked only
        // afterwards.
        Status stored = PRESET;
        EXPECT_EQ(m_helper.AddSubmit(1, value, stored), OXEL_SUCCESS);
        EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);
        EXPECT_EQ(m_helper.Reset(), OXEL_SUCCESS);
        EXPECT_EQ(stored, OXEL_SUCCESS);

        ConfigResult<T> read;
        m_helper.Query(1, read);
        EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);
        // The helper outlives this function, so the batch has to let go of the local `read` before
        // the return.
        EXPECT_EQ(m_helper.Reset(), OXEL_SUCCESS);
        EXPECT_EQ(read.status, OXEL_SUCCESS);
        return read.value;
    }

    // Runs the smallest and the largest value of each type through the service, where a value
    // stored too narrow or with the wrong sign would come back changed.
    template <class... Integer>
    void ExpectLimitsSurvive() {
        (ExpectSurvives(std::numeric_limits<Integer>::min()), ...);
        (ExpectSurvives(std::numeric_limits<Integer>::max()), ...);
    }

    void ExpectSurvives(const auto& value) { EXPECT_EQ(RoundTrip(value), value); }

    Status m_created = PRESET;
    // Has to stay below `m_created`. Members are initialized in the order of their declaration,
    // and the helper writes its status there; the other way round the preset would overwrite it.
    OXEL_ConfigHelper m_helper{Organizer(), m_created};
};

/// A command with an unsigned 32-bit value, as a peer would write it.
OXEL_DataHandleWrapper CommandMessage(uint32_t key, std::optional<int32_t> status, uint32_t number) {
    OXEL_DataHandleWrapper value(0x70005);
    value.PutUInt32(0x70005, number);
    OXEL_DataHandleWrapper command(0x70002);
    command.PutUInt32(0x70004, key);
    // Without a status the field is left out altogether, which is not the same as sending one that
    // says failure.
    if (status) {
        command.PutInt32(0x70008, *status);
    }
    command.PutInt32(0x70007, 9);
    command.PutData(value);
    return command;
}

TEST_F(ConfigBatchTest, EveryValueTypeMakesTheRoundTripThroughTheService) {
    EXPECT_EQ(m_created, OXEL_SUCCESS);
    ExpectLimitsSurvive<bool, int8_t, int16_t, int32_t, int64_t, uint8_t, uint16_t, uint32_t, uint64_t>();
    ExpectSurvives(WString(TEXT("C:\\B\u00FCcher")));
    // An empty text is a value like any other and must not come back as a missing one.
    ExpectSurvives(WString());

    // A nested message has to keep its own id as well as its contents, also when the id is 0.
    for (const MessageId dataId : {0, 0x100E3}) {
        OXEL_DataHandleWrapper list(dataId);
        list.PutUInt32(5, 77);
        const OXEL_DataHandleWrapper read = RoundTrip(list);
        EXPECT_EQ(read.DataId(), dataId);
        EXPECT_EQ(read.UInt32Or(5), 77U);
    }
}

TEST_F(ConfigBatchTest, RequestListsEachKeyOnceInAscendingOrder) {
    auto& requests = Script({5, 51}).Record<OXEL_DataHandleWrapper>(0x2011);
    OXEL_ConfigHelper helper(Organizer(), {.ContextId = "context"}, ConfigMode::Context, m_created);
    // The preset is sent along: the 35 turns up as the value in the second command of the request.
    ConfigResult<uint32_t> later{35};
    ConfigResult<bool> earlier;
    ConfigResult<uint32_t> repeated;
    helper.Query(0x2870002, later);
    helper.Query(0x2870001, earlier);
    // The key is now asked for twice, first as a `bool` and then as a number. The request carries
    // it once, with the type of the first query.
    helper.Query(0x2870001, repeated);
    EXPECT_EQ(helper.Submit(), OXEL_SUCCESS);

    const OXEL_DataHandleWrapper request = requests.At(0);
    EXPECT_EQ(request.DataId(), 0x70001U);
    EXPECT_EQ(request.UInt32Or(0x70003), 1U);
    EXPECT_EQ(request.DataOrNull(0x20515).StringOrEmpty(0x207D3), "context");
    // Has to hold before the commands are read, as `fields(1)` needs a second one.
    ASSERT_EQ(request.GetSizeOf(0x70002), 2U);
    const auto fields = [&](uint32_t index) {
        const OXEL_DataHandleWrapper command = request.DataOrNull(0x70002, index);
        return std::vector{command.UInt32Or(0x70006), command.UInt32Or(0x70004), command.UInt32Or(0x70008),
                           command.UInt32Or(0x70007), command.DataOrNull(0x70005).UInt32Or(0x70005)};
    };
    EXPECT_THAT(fields(0), ElementsAre(4, 0x2870001, 0x20FF0000, 2, 0));
    EXPECT_THAT(fields(1), ElementsAre(4, 0x2870002, 0x20FF0000, 9, 35));
}

TEST_F(ConfigBatchTest, OneSubmitChangesTheCommandUntilReset) {
    ScriptedSibling& service = Script({5, 51});
    auto& queries = service.Record<OXEL_DataHandleWrapper>(0x2011);
    Status stored = PRESET;
    ConfigResult<bool> flag;

    EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);
    // A single stored value turns the whole batch into command 0x2012, although it also holds a
    // query. Before it and after the reset the command is 0x2011.
    EXPECT_EQ(m_helper.AddSubmit(1, uint64_t{5}, stored), OXEL_SUCCESS);
    m_helper.Query(2, flag);
    EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);
    // The status is set back after the submit, so that a later write to it would show. The reset
    // must have made the helper forget the variable.
    stored = PRESET;
    EXPECT_EQ(m_helper.Reset(), OXEL_SUCCESS);
    EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);

    EXPECT_THAT(service.Commands(), ElementsAre(0x2011, 0x2012, 0x2011));
    EXPECT_EQ(stored, PRESET);
    // Only 0x2011 is recorded, so index 1 is the third submit. Its request holds no commands, as
    // the reset removed both.
    EXPECT_EQ(queries.At(1).UInt32Or(0x70003), 2U);
    EXPECT_EQ(queries.At(1).GetSizeOf(0x70002), 0U);
}

TEST_F(ConfigBatchTest, AnswersAreConvertedAndFailuresKeepThePreset) {
    Config().Set(1, TEXT("5"));
    Config().Set(2, TEXT("abc"));
    ConfigResult<bool> asBool;
    ConfigResult<uint32_t> asNumber{9};
    ConfigResult<uint32_t> unreadable{9};
    ConfigResult<uint32_t> unknown{9};
    m_helper.Query(1, asBool);
    m_helper.Query(1, asNumber);
    m_helper.Query(2, unreadable);
    m_helper.Query(3, unknown);

    // The submit succeeds although two of the four answers fail, so a caller has to look at each
    // result. The text "5" serves both as `true` and as 5, while "abc" and the unknown key leave
    // the 9 in place.
    EXPECT_EQ(m_helper.Submit(), OXEL_SUCCESS);

    EXPECT_TRUE(asBool.Delivered() && asBool.value);
    EXPECT_THAT(asNumber, testing::FieldsAre(5, Status{0x20FF0000}));
    EXPECT_THAT(unreadable, testing::FieldsAre(9, Status{0xE0FF0007}));
    EXPECT_THAT(unknown, testing::FieldsAre(9, Status{0xE0FF000F}));
}

TEST_F(ConfigBatchTest, OddRepliesNeverPassForAValue) {
    OXEL_DataHandleWrapper reply(0x70001);
    // Two answers for the same key: the first one, 11, counts.
    reply.PutData(CommandMessage(1, 0x20FF0000, 11));
    reply.PutData(CommandMessage(1, 0x20FF0000, 12));
    reply.PutData(CommandMessage(2, std::nullopt, 21));
    ConfigResult<uint32_t> twice;
    // Starts as a success, so the failure expected below can only have been written by the reply.
    ConfigResult<uint32_t> withoutStatus{9, OXEL_SUCCESS};
    ConfigResult<uint32_t> absent{9};
    m_helper.Query(1, twice);
    m_helper.Query(2, withoutStatus);
    m_helper.Query(3, absent);

    // The reply is applied directly, without the service, which would not send one like this.
    EXPECT_EQ(m_helper.ApplyReply(reply), OXEL_SUCCESS);

    EXPECT_THAT(twice, testing::FieldsAre(11, Status{0x20FF0000}));
    EXPECT_THAT(withoutStatus, testing::FieldsAre(9, Status{0xE0FF0001}));
    EXPECT_THAT(absent, testing::FieldsAre(9, Status{0xE0FF0007}));
}

TEST_F(ConfigBatchTest, FailedExchangeWritesNoVariable) {
    Config().Set(1, 5U);
    ConfigResult<uint32_t> setting{9};
    m_helper.Query(1, setting);

    // The status of the failed call is passed on unchanged. Once the service has been removed, the
    // submit fails with a status of its own.
    Organizer()->FailCall(1, Status{0xE0001234});
    EXPECT_EQ(m_helper.Submit(), Status{0xE0001234});
    Organizer()->Remove({5, 51});
    EXPECT_EQ(m_helper.Submit(), Status{0xE0FF000D});

    // Neither the value nor the status was touched, unlike a key that fails within a successful
    // exchange, whose status is written.
    EXPECT_THAT(setting, testing::FieldsAre(9, PRESET));
}

TEST_F(ConfigBatchTest, ContextHasItsOwnValuesAndItsOwnChangeEvents) {
    Config().Set(1, 10U);
    Config().Set(2, 20U);
    Config().Set("context", 1, 11U);
    OXEL_ConfigHelper helper(Organizer(), {.ContextId = "context"}, ConfigMode::Context, m_created);
    EXPECT_EQ(helper.Reset(), OXEL_SUCCESS);
    ConfigResult<uint32_t> own;
    ConfigResult<uint32_t> inherited;
    helper.Query(1, own);
    // The context has no value for key 2, so the system's 20 is used. For key 1 its own 11 hides
    // the system's 10, which stays stored.
    helper.Query(2, inherited);
    EXPECT_EQ(helper.Submit(), OXEL_SUCCESS);
    EXPECT_EQ(own.value, 11U);
    EXPECT_EQ(inherited.value, 20U);
    EXPECT_EQ(Config().Find<uint32_t>(1), 10U);

    // The event lists the changed key alone, so asking it for key 2 fails and leaves `changed` as
    // it was.
    const CConfigBatchCommands change(Config().ChangeMessage("context", {1}));
    uint64_t changed = 0;
    EXPECT_STREQ(change.Header().ContextId, "context");
    EXPECT_EQ(change.Get(1, changed), OXEL_SUCCESS);
    EXPECT_EQ(change.Get(2, changed), Status{0xE0FF0007});
    EXPECT_EQ(changed, 11U);
}

TEST_F(ConfigBatchTest, CommandWithoutAValueFailsTheBatchButNotItsNeighbours) {
    CConfigBatchCommands batch({}, ConfigMode::System);
    EXPECT_EQ(batch.Add(nullptr), Status{0xE0FF0007});
    // The query is accepted without a value; the lack shows only when the batch is written out or
    // the key is read.
    EXPECT_EQ(batch.Add(std::make_shared<CConfigCommand>(CONFIG_COMMAND_QUERY, 1)), OXEL_SUCCESS);
    EXPECT_EQ(batch.AddCommand(CONFIG_COMMAND_SUBMIT, 2, true), OXEL_SUCCESS);

    OXEL_DataHandleWrapper message;
    bool flag = false;
    EXPECT_EQ(batch.Serialize(message), Status{0xE0FF0007});
    EXPECT_EQ(batch.Get(1, flag), Status{0xE0FF0007});
    // The failed serialization still left a usable message, from which the complete command for
    // key 2 can be read.
    EXPECT_EQ(CConfigBatchCommands(message).Get(2, flag), OXEL_SUCCESS);
    EXPECT_TRUE(flag);
}

TEST_F(ConfigBatchTest, DispatchChoosesByTypeAndKeepsTheResult) {
    // Each method returns a different number, so the collected statuses show which one was called.
    struct Handler final : IConfigCommandHandler {
        Status OnSubmit(CConfigCommand&) override { return Status{2}; }
        Status OnQuery(CConfigCommand&) override { return Status{4}; }
        Status OnOtherCommand(CConfigCommand&) override { return Status{9}; }
    } handler;

    std::vector<uint32_t> statuses;
    for (uint32_t type = 0; type <= 7; ++type) {
        CConfigCommand command(static_cast<ConfigCommandType>(type), 1);
        // Without a value the command fails before any handler method is called, whatever its
        // type.
        EXPECT_EQ(command.Dispatch(&handler), Status{0xE0FF0007});
        EXPECT_EQ(command.SetBool(true), OXEL_SUCCESS);
        EXPECT_EQ(command.Dispatch(nullptr), Status{0xE0FF0007});
        statuses.push_back(ToUnderlying(command.Dispatch(&handler)));
        EXPECT_EQ(ToUnderlying(command.GetStatus()), statuses.back());
    }
    // Type 2 goes to `OnSubmit`, type 4 to `OnQuery`, and 1, 3, 5 and 6 to `OnOtherCommand`. Types
    // 0 and 7 are refused without calling the handler.
    EXPECT_THAT(statuses, ElementsAre(0xE0FF0001, 9, 2, 9, 4, 9, 9, 0xE0FF0001));
}

}  // namespace
}  // namespace oxel::test
