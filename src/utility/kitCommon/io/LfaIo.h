// The back end that goes through the raw file access's function table.
#pragma once

#include <optional>

#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

/// Reads and writes with the Windows calls, on a handle from the table. Positions end at 2 GiB.
class LfaIo : public OxelIo {
public:
    /// The table outlives this object, and `CanUse` it.
    LfaIo(const LfaFunctionTable& table, WString fileName, Flags<LfaMode> mode, HANDLE handle = INVALID_HANDLE_VALUE)
        : OxelIo(std::move(fileName), handle), m_table(table), m_mode(mode) {}

    /// Whether the table has the entries that this back end calls.
    [[nodiscard]] static bool CanUse(const LfaFunctionTable& table);

    [[nodiscard]] bool isLfa() const override;
    std::uint32_t lseek(std::int32_t offset, DWORD origin) override;
    std::uint32_t size() override;
    std::uint32_t truncate(std::uint32_t length) override;
    HANDLE open(DWORD access) override;
    void close() override;
    std::uint32_t getattr() override;
    bool setattr(std::uint32_t attributes) override;
    bool getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) override;

protected:
    const LfaFunctionTable& m_table;

private:
    template <typename Information>
    std::optional<Information> Query();
    template <typename Information>
    bool Set(Information information);
    std::optional<std::int64_t> PositionOf(DWORD origin);

    Flags<LfaMode> m_mode;
};

/// Over a handle that the caller holds.
class LfaHandleIo final : public LfaIo {
public:
    LfaHandleIo(const LfaFunctionTable& table, HANDLE handle, Flags<LfaMode> mode) : LfaIo(table, {}, mode, handle) {}
};

}  // namespace oxel
