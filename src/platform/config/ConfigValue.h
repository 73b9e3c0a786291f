// The typed value of a configuration command. It lives in a message of its own, so it travels without being copied.
#pragma once

#include <memory>

#include "platform/config/ConfigAccessors.h"

namespace oxel {

/// A value without its item reads as 0, false or empty text, with success: the service may send empty values so.
class CConfigValue : public ConfigAccessors {
public:
    /// A value that holds nothing yet; none for an unknown type.
    static std::shared_ptr<CConfigValue> Create(ConfigValueType type);
    /// The value that a command's message carries; none when its type is unknown or missing.
    static std::shared_ptr<CConfigValue> FromMessage(const OXEL_DataHandleWrapper& command);

    ConfigValueType GetType() const { return m_type; }
    /// Appends the type code and the value's message.
    void Serialize(OXEL_DataHandleWrapper& command) const;

protected:
    CConfigValue(ConfigValueType type, OXEL_DataHandleWrapper data) : m_data(std::move(data)), m_type(type) {}

    OXEL_DataHandleWrapper m_data;

private:
    ConfigValueType m_type;
};

}  // namespace oxel
