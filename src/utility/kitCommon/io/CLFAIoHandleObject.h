// Reads through a handle that the caller holds, and goes on holding.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

/// Uses the raw file access when `lfa` (which may be null) is ready. Numbers are `IO_FAILED` on failure.
class CLFAIoHandleObject {
public:
    CLFAIoHandleObject(const PluginInterfaceClass* lfa, HANDLE handle, Flags<LfaMode> mode);
    CLFAIoHandleObject(const CLFAIoHandleObject&) = delete;
    CLFAIoHandleObject& operator=(const CLFAIoHandleObject&) = delete;

    std::uint32_t read(std::uint32_t count, void* buffer) { return m_pIo ? m_pIo->read(count, buffer) : IO_FAILED; }
    std::uint32_t lseek(std::int32_t offset, DWORD origin) { return m_pIo ? m_pIo->lseek(offset, origin) : IO_FAILED; }
    std::uint32_t size() { return m_pIo ? m_pIo->size() : IO_FAILED; }

private:
    LfaFunctionTable m_table{.headerTag = 0,
                             .headerVersion = 0};  ///< The sibling is used to a blank request from here.
    std::unique_ptr<OxelIo> m_pIo;
};

}  // namespace oxel
