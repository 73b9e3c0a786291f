#include "scanmanager/startup/QvdalProvider.h"

#include "platform/Log.h"

namespace oxel {

void QvdalProvider::InitializeLibrary() const {
    if (const auto table = FetchTable("Query QVDAL failed!!! QVDAL not initialized"); table && table->initialize) {
        const std::uint32_t result = table->initialize();
        LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Trace) << "pfQVDAL_Intialize dwStatus=" << result;
    }
}

void QvdalProvider::UninitializeLibrary() const {
    if (const auto table = FetchTable("Query QVDAL failed!!! QVDAL not UnIntialize"); table && table->uninitialize) {
        table->uninitialize();
    }
}

std::optional<QvdalFunctionTable> QvdalProvider::FetchTable(const char* textWhenMissing) const {
    if (!m_provider.IsAcquired()) {
        LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Trace) << textWhenMissing;
        return std::nullopt;
    }
    QvdalFunctionTable table;
    if (Failed(m_provider.CallFunc(CMD_GET_QVDAL_FUNC_TABLE, nullptr, &table))) {
        LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Trace) << "CallFunc CMD_GET_QVDAL_FUNC_TABLE failed!!!";
        return std::nullopt;
    }
    return table;
}

}  // namespace oxel
