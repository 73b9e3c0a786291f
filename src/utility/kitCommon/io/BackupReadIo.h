// The back end for a file that is being restored: the raw file access reads its backup data. It has no handle.
#pragma once

#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

class BackupReadIo final : public OxelIo {
public:
    BackupReadIo(WString fileName, const BackupReadContext& context, PluginInterfaceOrganizer* organizer)
        : OxelIo(std::move(fileName)), m_context(context), m_organizer(organizer) {}

    std::uint32_t read(std::uint32_t count, void* buffer) override;
    std::uint32_t lseek(std::int32_t offset, DWORD origin) override;
    std::uint32_t size() override { return m_context.size; }
    std::uint32_t write(std::uint32_t /*count*/, const void* /*buffer*/) override { return IO_FAILED; }
    std::uint32_t truncate(std::uint32_t /*length*/) override { return IO_FAILED; }
    void close() override {}
    bool getFileTime(FILETIME* /*creation*/, FILETIME* /*lastAccess*/, FILETIME* /*lastWrite*/) override {
        return false;
    }

private:
    BackupReadContext m_context;
    PluginInterfaceOrganizer* m_organizer;
    std::uint32_t m_position = 0;
};

}  // namespace oxel
