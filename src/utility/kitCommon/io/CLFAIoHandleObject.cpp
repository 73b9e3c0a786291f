#include "utility/kitCommon/io/CLFAIoHandleObject.h"

#include "platform/Log.h"
#include "utility/kitCommon/io/LfaIo.h"

namespace oxel {

CLFAIoHandleObject::CLFAIoHandleObject(const PluginInterfaceClass* lfa, HANDLE handle, Flags<LfaMode> mode) {
    const bool lfaReady = lfa != nullptr && Succeeded(lfa->CallFunc(CMD_LFA_GET_FUNCTION_TABLE, nullptr, &m_table)) &&
                          LfaIo::CanUse(m_table);
    if (lfaReady) {
        m_pIo = TryToMake<LfaHandleIo>(m_table, handle, mode);
    } else {
        m_pIo = TryToMake<OxelHandleIo>(handle);
    }
    if (!m_pIo) {
        LOG_ERROR << (lfaReady ? "new LfaHandleIo error" : "new OxelHandleIo error");
    }
}

}  // namespace oxel
