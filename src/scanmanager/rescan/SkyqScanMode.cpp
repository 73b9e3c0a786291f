#include "scanmanager/rescan/SkyqScanMode.h"

#include "platform/Log.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/module/ScanManagerCommands.h"

namespace oxel {
namespace {

/// The record also describes the service's connection, of which the module needs nothing.
std::uint32_t ReadSkyqScanModeReply(const OXEL_DataHandleWrapper& reply, std::uint32_t fallback) {
    return reply.DataOrNull(MSG_ID_SKYQ_SCAN_MODE_INFO).UInt32Or(MSG_ID_SKYQ_SCAN_MODE, fallback);
}

}  // namespace

void SkyqScanMode::Query() {
    const SkyqRequest request;
    CommandReply reply;
    const Status status =
        PluginInterfaceClass(m_organizer, ID_INTERFACE_SKYQ).CallFunc(CMD_SKYQ_QUERY_SCAN_MODE, &request, &reply);
    const auto message = OXEL_DataHandleWrapper::Adopt(reply.message);
    if (Succeeded(status) && Succeeded(reply.status)) {
        m_mode = ReadSkyqScanModeReply(message, m_mode);
    }
    LOG_TRACE << "SKYQ scan mode= " << m_mode.load();
}

}  // namespace oxel
