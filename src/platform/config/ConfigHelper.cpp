#include "platform/config/ConfigHelper.h"

#include <new>

namespace oxel {

OXEL_ConfigHelper::OXEL_ConfigHelper(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header,
                                     ConfigMode mode, Status& status)
    : m_organizer(organizer) {
    status = StartBatch(header, mode);
}

Status OXEL_ConfigHelper::StartBatch(const ScanRequestHeader& header, ConfigMode mode) try {
    m_batch = std::make_unique<CConfigBatchCommands>(header, mode);
    return OXEL_SUCCESS;
} catch (const std::bad_alloc&) {
    m_batch.reset();
    return OXEL_ERR_OUT_OF_MEMORY;
}

Status OXEL_ConfigHelper::Add(ConfigCommandType type, ConfigSource value, const ConfigPendingResult& pending) try {
    if (!m_batch) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    const Status status = m_batch->AddCommand(type, pending.key, value);
    if (Succeeded(status)) {
        m_pending.push_back(pending);
        m_queryOnly = m_queryOnly && type == CONFIG_COMMAND_QUERY;
    }
    return status;
} catch (const std::bad_alloc&) {
    return OXEL_INVALID_PARAM;
}

Status OXEL_ConfigHelper::Submit() try {
    if (!m_batch) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    OXEL_DataHandleWrapper request;
    OXEL_DataHandleWrapper reply;
    if (const Status status = m_batch->Serialize(request); Failed(status)) {
        return status;
    }
    const PluginInterfaceClass service(m_organizer, ID_INTERFACE_CONFIG_MANAGER);
    const CommandId command = m_queryOnly ? CMD_CONFIG_BATCH_QUERY : CMD_CONFIG_BATCH_SUBMIT;
    const Status status = service.CallFunc(command, &request, &reply);
    return Failed(status) ? status : ApplyReply(reply);
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

Status OXEL_ConfigHelper::ApplyReply(const OXEL_DataHandleWrapper& reply) {
    const CConfigBatchCommands answers(reply);
    for (const ConfigPendingResult& pending : m_pending) {
        *pending.status = pending.deliver(answers, pending);
    }
    return OXEL_SUCCESS;
}

Status OXEL_ConfigHelper::Reset() {
    if (!m_batch) {
        return OXEL_ERR_FAIL;
    }
    m_queryOnly = true;
    m_pending.clear();
    return StartBatch(m_batch->Header(), m_batch->Mode());
}

}  // namespace oxel
