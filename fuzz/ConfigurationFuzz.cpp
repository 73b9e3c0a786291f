// Configuration messages: one batch of settings is there at the start, and is then sent as both kinds of change. It
// must read the same after being passed on, and under no settings may a detection fail to reach the action manager.
//
// An input is a run of commands: a row of CONFIG_KEYS, a value type (0 for the key's own), and an item.
#include <algorithm>
#include <tuple>
#include <vector>

#include "Harness.h"
#include "platform/RequestHeaderMessage.h"
#include "standin/windows/text/Unicode.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

using Message = OXEL_DataHandleWrapper;

/// Those of the lists that settings hold: paths, and saved rescans with their tasks' messages.
constexpr MessageId NESTED_IDS[] = {
    0,       MSG_ID_PATH_LIST_COUNT, MSG_ID_PATH_LIST_ENTRY, MSG_ID_PATH_LIST_TEXT, MSG_ID_SAVED_TASK_LIST,
    0x203E8, MSG_ID_REQUEST_HEADER,  MSG_ID_CONTEXT_ID,      MSG_ID_SCAN_PATH};

enum class Item { Small, Number, Blob, Text, WideText, Nested, Missing, Count };

void PutItem(Input& input, Message& message, MessageId id, int depth = 0);

Message ReadNested(Input& input, MessageId id, int depth) {
    constexpr int DEEPEST = 4;
    Message nested(id);
    for (int count = input.Byte() % 8; count > 0 && depth < DEEPEST; --count) {
        PutItem(input, nested, input.OneOf(NESTED_IDS), depth + 1);
    }
    return nested;
}

void PutItem(Input& input, Message& message, MessageId id, int depth) {
    switch (static_cast<Item>(input.Byte() % ToUnderlying(Item::Count))) {
        case Item::Small:
            return message.PutUInt32(id, input.Byte());
        case Item::Number:
            return message.PutInt32(id, input.Number<std::int32_t>());
        case Item::Blob: {
            const std::string bytes = input.Line();
            return message.PutBinary(id, bytes.data(), bytes.size());
        }
        case Item::Text:
            return message.PutString(id, input.Line());
        case Item::WideText:
            return message.PutWString(id, input.WideLine());
        case Item::Nested:
            if (id == MSG_ID_CONFIG_VALUE) {  // A complex value names the message that lies beside it.
                id = input.OneOf(NESTED_IDS);
                message.PutUInt32(MSG_ID_CONFIG_VALUE, id);
            }
            return message.PutData(ReadNested(input, id, depth));
        default:
            return;
    }
}

Message ReadCommand(Input& input) {
    const ConfigKeyInfo key = input.OneOf(CONFIG_KEYS);
    const int type = input.Byte() % 16;
    Message value(MSG_ID_CONFIG_VALUE);
    PutItem(input, value, MSG_ID_CONFIG_VALUE);

    Message command(MSG_ID_CONFIG_COMMAND);
    command.PutInt32(MSG_ID_CONFIG_COMMAND_TYPE, CONFIG_COMMAND_SUBMIT);
    command.PutUInt32(MSG_ID_CONFIG_KEY, key.key);
    command.PutInt32(MSG_ID_CONFIG_STATUS, OXEL_SUCCESS);
    command.PutInt32(MSG_ID_CONFIG_VALUE_TYPE, type == 0 ? key.type : type);
    command.PutData(value);
    return command;
}

Message MakeBatch(ConfigMode mode, std::string_view contextId, const std::vector<Message>& commands) {
    Message header(MSG_ID_REQUEST_HEADER);
    header.PutString(MSG_ID_CONTEXT_ID, contextId);
    Message batch(MSG_ID_CONFIG_BATCH);
    batch.PutUInt32(MSG_ID_CONFIG_MODE, mode);
    batch.PutData(header);
    for (const Message& command : commands) {
        batch.PutData(command);
    }
    return batch;
}

template <typename T>
std::optional<T> ValueAs(const CConfigCommand& command) {
    T value{};
    return Succeeded(command.Get(&value)) ? std::optional(value) : std::nullopt;
}

void CheckValue(const Message& message) {
    const CConfigCommand command(message);
    Message passedOn(MSG_ID_CONFIG_COMMAND);
    std::ignore = command.Serialize(passedOn);
    EXPECT_EQ(ValueAs<WString>(CConfigCommand(passedOn)), ValueAs<WString>(command));

    // A number fits a narrower type or is refused; it is never cut.
    const std::optional<std::int64_t> wide = ValueAs<std::int64_t>(command);
    const auto fitted = [&](auto zero) { return wide && std::in_range<decltype(zero)>(*wide) ? wide : std::nullopt; };
    EXPECT_EQ(ValueAs<std::int32_t>(command), fitted(std::int32_t{}));
    EXPECT_EQ(ValueAs<std::int16_t>(command), fitted(std::int16_t{}));
}

std::vector<Message> ReadCommands(Input& input) {
    std::vector<Message> commands;
    while (!input.IsEmpty()) {
        commands.push_back(ReadCommand(input));
    }
    return commands;
}

class ConfigurationScenario : public ScanFixture {
public:
    void Start(Input input) {
        Submit(MakeBatch(ConfigMode::System, {}, ReadCommands(input)));
        StartModule();
    }

    void Play(Input& input) {
        const std::vector<Message> commands = ReadCommands(input);
        std::ranges::for_each(commands, CheckValue);

        const Message system = MakeBatch(ConfigMode::System, {}, commands);
        const Message realtime = MakeBatch(ConfigMode::Context, REALTIME_TRACKING_ID, commands);
        Submit(system);
        std::ignore = SendEvent(EVENT_ID_SYSTEM_CONFIG_CHANGE, system);
        std::ignore = SendEvent(EVENT_ID_SCAN_CONFIG_CHANGE, realtime);

        std::ignore = Scan(ScanTask::RealtimeFile(AddMarkedFile() + FILE_NAME));
        std::ignore = Scan(ScanTask::ManualPath(AddMarkedFile()));
    }

protected:
    /// Only now have the actions that a pool takes all been taken.
    void TearDown() override {
        ScanFixture::TearDown();
        const std::vector<SeenAction> actions = ActionManager().Actions().All();
        for (const WString& path : Engine().ScannedPaths()) {
            EXPECT_GT(std::ranges::count(actions, path, &SeenAction::path), 0) << "A detection was lost.";
        }
    }

private:
    static constexpr const WCHAR* FILE_NAME = TEXT("\\a.exe");

    void Submit(Message batch) {
        Message reply;
        std::ignore = Config().CallFunc(CMD_CONFIG_BATCH_SUBMIT, &batch, &reply);
    }

    /// Gives the new folder that holds it.
    WString AddMarkedFile() {
        WString folder = TEXT("C:\\data\\") + standin::ToUtf16(std::to_string(++m_files));
        AddFile(folder + FILE_NAME, MARKER);
        return folder;
    }

    int m_files = 0;
};

}  // namespace

void Fuzz(Input& input) {
    RunInFixture<ConfigurationScenario>(input);
}

}  // namespace oxel::test
