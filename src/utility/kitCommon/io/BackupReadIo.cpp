#include "utility/kitCommon/io/BackupReadIo.h"

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"

namespace oxel {

std::uint32_t BackupReadIo::read(std::uint32_t count, void* buffer) {
    const PluginInterfaceClass lfa(m_organizer, ID_INTERFACE_LFA);
    if (!lfa.IsAcquired()) {
        return IO_FAILED;
    }
    const BackupReadRequest request{m_context, m_position, count, count};
    BackupReadReply reply{buffer};
    const Status status = lfa.CallFunc(CMD_LFA_BACKUP_READ, &request, &reply);
    if (Failed(status)) {
        LOG_ERROR << " BackupReadIo::read() failed, error = " << status;
        return IO_FAILED;
    }
    if (reply.bytesRead > count) {
        return IO_FAILED;  // The sibling has left the preset in place.
    }
    m_position += reply.bytesRead;
    return reply.bytesRead;
}

std::uint32_t BackupReadIo::lseek(std::int32_t offset, DWORD origin) {
    if (origin > FILE_END || (origin == FILE_END && offset > 0)) {
        return IO_FAILED;
    }
    const std::int64_t base = origin == FILE_BEGIN ? 0 : origin == FILE_CURRENT ? m_position : m_context.size;
    if (base + offset < 0 || !std::in_range<std::int32_t>(base + offset)) {
        return IO_FAILED;
    }
    m_position = static_cast<std::uint32_t>(base + offset);
    return m_position;
}

}  // namespace oxel
