// The back end over the raw file access's lock-breaking open, whose handles can only be read in whole sectors.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "utility/kitCommon/io/LfaIo.h"

namespace oxel {

class LfaLockIo final : public LfaIo {
public:
    /// The table outlives this object, and `CanUse` it.
    LfaLockIo(const LfaFunctionTable& table, WString fileName, Flags<LfaMode> mode);

    [[nodiscard]] static bool CanUse(const LfaFunctionTable& table);

    [[nodiscard]] bool isLfa() const override { return false; }
    std::uint32_t read(std::uint32_t count, void* buffer) override;
    std::uint32_t lseek(std::int32_t offset, DWORD origin) override;
    HANDLE open(DWORD access) override;
    void close() override;

private:
    /// Fills `target` from `skip` bytes into the sector at the handle's position. Gives the bytes that were there.
    std::uint32_t ReadSectors(std::uint32_t skip, std::span<std::byte> target);
    std::uint32_t ReadPartOfSector(std::uint32_t skip, std::span<std::byte> target);
    std::uint32_t ReadRaw(std::span<std::byte> target);

    std::vector<std::byte> m_sector;
    std::uint32_t m_position = 0;
};

}  // namespace oxel
