// A batch of configuration commands, at most one for each key: a request, a reply or a change event.
#pragma once

#include <map>
#include <memory>

#include "platform/abi/ScanRequestHeader.h"
#include "platform/config/ConfigCommand.h"

namespace oxel {

class CConfigBatchCommands {
public:
    using CommandMap = std::map<uint32_t, std::shared_ptr<CConfigCommand>>;

    CConfigBatchCommands(const ScanRequestHeader& header, ConfigMode mode) : m_header(header), m_mode(mode) {}
    /// Reads a reply or a change event. What the message lacks stays zero or empty.
    explicit CConfigBatchCommands(const OXEL_DataHandleWrapper& message);
    CConfigBatchCommands(const CConfigBatchCommands&) = delete;
    CConfigBatchCommands& operator=(const CConfigBatchCommands&) = delete;

    const ScanRequestHeader& Header() const { return m_header; }
    ConfigMode Mode() const { return m_mode; }
    const CommandMap& Commands() const { return m_commands; }

    /// A key that is already present keeps its first command; that still counts as success.
    Status Add(std::shared_ptr<CConfigCommand> command);

    template <ConfigType T>
    Status AddCommand(ConfigCommandType type, uint32_t key, const T& value) {
        return AddCommand(type, key, ConfigSource(&value));
    }
    Status AddCommand(ConfigCommandType type, uint32_t key, ConfigSource value);

    /// Null when the batch does not hold the key.
    const CConfigCommand* FindCommand(uint32_t key) const;

    /// Reads a key's value, converted to the variable's type. The variable is written only on success; a key that
    /// the batch does not hold gives OXEL_INVALID_PARAM.
    template <ConfigType T>
    Status Get(uint32_t key, T& value) const {
        return Get(key, ConfigDestination(&value));
    }
    Status Get(uint32_t key, ConfigDestination value) const;

    /// Replaces the message. A command without a value fails the result, but the others are still written.
    Status Serialize(OXEL_DataHandleWrapper& message) const;

private:
    ScanRequestHeader m_header{};
    ConfigMode m_mode = ConfigMode::None;
    CommandMap m_commands;
};

}  // namespace oxel
