#include "platform/config/ConfigBatchCommands.h"

#include <tuple>

#include "platform/RequestHeaderMessage.h"

namespace oxel {

CConfigBatchCommands::CConfigBatchCommands(const OXEL_DataHandleWrapper& message)
    : m_mode(static_cast<ConfigMode>(message.UInt32Or(MSG_ID_CONFIG_MODE))) {
    ReadRequestHeader(message.DataOrNull(MSG_ID_REQUEST_HEADER), m_header);
    const uint32_t count = message.GetSizeOf(MSG_ID_CONFIG_COMMAND);
    for (uint32_t index = 0; index < count; ++index) {
        std::ignore = Add(std::make_shared<CConfigCommand>(message.DataOrNull(MSG_ID_CONFIG_COMMAND, index)));
    }
}

Status CConfigBatchCommands::Add(std::shared_ptr<CConfigCommand> command) {
    if (!command) {
        return OXEL_INVALID_PARAM;
    }
    const uint32_t key = command->GetKey();
    m_commands.emplace(key, std::move(command));
    return OXEL_SUCCESS;
}

Status CConfigBatchCommands::AddCommand(ConfigCommandType type, uint32_t key, ConfigSource value) {
    auto command = std::make_shared<CConfigCommand>(type, key);
    std::ignore = command->Set(value);  // A new value takes the type of its source, so nothing is converted.
    return Add(std::move(command));
}

const CConfigCommand* CConfigBatchCommands::FindCommand(uint32_t key) const {
    const auto found = m_commands.find(key);
    return found != m_commands.end() ? found->second.get() : nullptr;
}

Status CConfigBatchCommands::Get(uint32_t key, ConfigDestination value) const {
    const CConfigCommand* command = FindCommand(key);
    return command != nullptr ? command->Get(value) : OXEL_INVALID_PARAM;
}

Status CConfigBatchCommands::Serialize(OXEL_DataHandleWrapper& message) const {
    OXEL_DataHandleWrapper header(MSG_ID_REQUEST_HEADER);
    WriteRequestHeader(m_header, header);

    message = OXEL_DataHandleWrapper(MSG_ID_CONFIG_BATCH);
    message.PutUInt32(MSG_ID_CONFIG_MODE, m_mode);
    message.PutData(header);

    Status result = OXEL_SUCCESS;
    for (const auto& [key, command] : m_commands) {
        OXEL_DataHandleWrapper item(MSG_ID_CONFIG_COMMAND);
        if (const Status status = command->Serialize(item); Failed(status)) {
            result = status;
        }
        message.PutData(item);
    }
    return result;
}

}  // namespace oxel
