#include "platform/config/ConfigCommand.h"

namespace oxel {

CConfigCommand::CConfigCommand(const OXEL_DataHandleWrapper& message)
    : m_type(static_cast<ConfigCommandType>(message.UInt32Or(MSG_ID_CONFIG_COMMAND_TYPE))),
      m_key(message.UInt32Or(MSG_ID_CONFIG_KEY)),
      m_status(static_cast<Status>(message.Int32Or(MSG_ID_CONFIG_STATUS, static_cast<int32_t>(OXEL_ERR_FAIL)))),
      m_value(CConfigValue::FromMessage(message)) {}

Status CConfigCommand::Get(ConfigDestination destination) const {
    if (!m_value) {
        return OXEL_INVALID_PARAM;
    }
    return Failed(m_status) ? m_status : m_value->Get(destination);
}

Status CConfigCommand::Set(ConfigSource source) {
    if (!m_value) {
        m_value = CConfigValue::Create(TypeCodeOf(source));
    }
    return m_value->Set(source);
}

Status CConfigCommand::Serialize(OXEL_DataHandleWrapper& message) const {
    if (!m_value) {
        return OXEL_INVALID_PARAM;
    }
    message.PutInt32(MSG_ID_CONFIG_COMMAND_TYPE, m_type);
    message.PutUInt32(MSG_ID_CONFIG_KEY, m_key);
    message.PutInt32(MSG_ID_CONFIG_STATUS, m_status);
    m_value->Serialize(message);
    return OXEL_SUCCESS;
}

Status CConfigCommand::Dispatch(IConfigCommandHandler* handler) {
    if (handler == nullptr || !m_value) {
        return OXEL_INVALID_PARAM;
    }
    if (m_type == CONFIG_COMMAND_SUBMIT) {
        m_status = handler->OnSubmit(*this);
    } else if (m_type == CONFIG_COMMAND_QUERY) {
        m_status = handler->OnQuery(*this);
    } else if (m_type != CONFIG_COMMAND_NONE && m_type <= CONFIG_COMMAND_LAST) {
        m_status = handler->OnOtherCommand(*this);
    } else {
        m_status = OXEL_ERR_FAIL;
    }
    return m_status;
}

}  // namespace oxel
