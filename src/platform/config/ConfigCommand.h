// One command of a configuration batch: what to do with which key, the value, and how it went.
#pragma once

#include <memory>

#include "platform/config/ConfigValue.h"

namespace oxel {

class CConfigCommand;

/// The serving side of a batch: CConfigCommand::Dispatch calls the operation for the command's type.
class IConfigCommandHandler {
public:
    virtual Status OnSubmit(CConfigCommand& command) = 0;
    virtual Status OnQuery(CConfigCommand& command) = 0;
    /// The types that the service knows and this module never creates.
    virtual Status OnOtherCommand(CConfigCommand& command) = 0;

protected:
    ~IConfigCommandHandler() = default;
};

class CConfigCommand final : public ConfigAccessors {
public:
    /// A successful command. When it has no value, the first setter gives it one, of that setter's type.
    CConfigCommand(ConfigCommandType type, uint32_t key, std::shared_ptr<CConfigValue> value = nullptr)
        : m_type(type), m_key(key), m_status(OXEL_SUCCESS), m_value(std::move(value)) {}
    /// Reads a MSG_ID_CONFIG_COMMAND message. One that carries no status has failed.
    explicit CConfigCommand(const OXEL_DataHandleWrapper& message);

    uint32_t GetKey() const { return m_key; }
    ConfigCommandType GetType() const { return m_type; }
    ConfigValueType GetValueType() const { return m_value ? m_value->GetType() : CONFIG_VALUE_NONE; }
    const std::shared_ptr<CConfigValue>& GetValue() const { return m_value; }
    Status GetStatus() const { return m_status; }
    void SetStatus(Status status) { m_status = status; }

    /// A failed command gives its status in place of its value.
    Status Get(ConfigDestination destination) const override;
    Status Set(ConfigSource source) override;

    Status Serialize(OXEL_DataHandleWrapper& message) const;
    /// The handler's result becomes the command's status.
    Status Dispatch(IConfigCommandHandler* handler);

private:
    ConfigCommandType m_type;
    uint32_t m_key;
    Status m_status;
    std::shared_ptr<CConfigValue> m_value;
};

}  // namespace oxel
