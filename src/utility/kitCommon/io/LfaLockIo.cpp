#include "utility/kitCommon/io/LfaLockIo.h"

#include <algorithm>

#include "platform/Log.h"

namespace oxel {
namespace {

DWORD SectorSize() {
    constexpr DWORD USUAL_SECTOR_SIZE = 512;
    DWORD unused = 0;
    DWORD bytesPerSector = 0;
    if (!GetDiskFreeSpaceW(nullptr, &unused, &bytesPerSector, &unused, &unused) || bytesPerSector == 0) {
        LOG_ERROR << "sector size is zero";
        return USUAL_SECTOR_SIZE;
    }
    return bytesPerSector;
}

}  // namespace

LfaLockIo::LfaLockIo(const LfaFunctionTable& table, WString fileName, Flags<LfaMode> mode)
    : LfaIo(table, std::move(fileName), mode), m_sector(SectorSize()) {}

bool LfaLockIo::CanUse(const LfaFunctionTable& table) {
    return LfaIo::CanUse(table) && table.pfOpenLockFileW != nullptr && table.pfCloseLockFile != nullptr &&
           table.pfReadFile != nullptr && table.pfSetFilePointerEx != nullptr;
}

std::uint32_t LfaLockIo::read(std::uint32_t count, void* buffer) {
    if (!IsOpen()) {
        return IO_FAILED;
    }
    const std::uint32_t start = m_position;
    const auto skip = static_cast<std::uint32_t>(start % m_sector.size());
    if (lseek(static_cast<std::int32_t>(start - skip), FILE_BEGIN) == IO_FAILED) {
        LOG_ERROR << "lseek error: " << GetLastError();
        return IO_FAILED;
    }
    const std::uint32_t gathered = count == 0 ? IO_FAILED : ReadSectors(skip, {static_cast<std::byte*>(buffer), count});
    const std::uint32_t end = gathered == IO_FAILED ? start : start + gathered;
    const bool placed = std::in_range<std::int32_t>(lseek(static_cast<std::int32_t>(end), FILE_BEGIN));
    m_position = placed ? end : start;
    return placed ? gathered : IO_FAILED;
}

std::uint32_t LfaLockIo::ReadSectors(std::uint32_t skip, std::span<std::byte> target) {
    // A head and a tail go through the sector buffer; the whole sectors between them go straight to the caller.
    std::uint32_t gathered = 0;
    for (; !target.empty(); skip = 0) {
        const bool whole = skip == 0 && target.size() >= m_sector.size();
        const std::span<std::byte> piece = target.first(whole ? target.size() - target.size() % m_sector.size()
                                                              : std::min(target.size(), m_sector.size() - skip));
        const std::uint32_t got = whole ? ReadRaw(piece) : ReadPartOfSector(skip, piece);
        if (got == IO_FAILED) {
            return IO_FAILED;
        }
        gathered += got;
        if (got < piece.size()) {
            break;
        }
        target = target.subspan(piece.size());
    }
    return gathered;
}

std::uint32_t LfaLockIo::ReadPartOfSector(std::uint32_t skip, std::span<std::byte> target) {
    const std::uint32_t got = ReadRaw(m_sector);
    if (got == IO_FAILED) {
        return IO_FAILED;
    }
    const std::size_t length = std::min<std::size_t>(target.size(), got - std::min(got, skip));
    std::ranges::copy(std::span(m_sector).subspan(skip, length), target.begin());
    return static_cast<std::uint32_t>(length);
}

std::uint32_t LfaLockIo::ReadRaw(std::span<std::byte> target) {
    DWORD got = 0;
    return m_table.pfReadFile(m_hfd, target.data(), static_cast<DWORD>(target.size()), &got, nullptr) ? got : IO_FAILED;
}

std::uint32_t LfaLockIo::lseek(std::int32_t offset, DWORD origin) {
    const std::uint32_t position = SeekWith(m_table.pfSetFilePointerEx, offset, origin);
    if (position != IO_FAILED) {
        m_position = position;
    }
    return position;
}

HANDLE LfaLockIo::open(DWORD access) {
    OpenWith(m_table.pfOpenLockFileW, access);
    m_position = 0;
    if (!IsOpen()) {
        LOG_ERROR << "LfaLockIo::open() OpenLockFile() failed. error=" << m_dwLastOpenError;
    }
    return m_hfd;
}

void LfaLockIo::close() {
    if (IsOpen()) {
        m_table.pfCloseLockFile(std::exchange(m_hfd, INVALID_HANDLE_VALUE));
    }
}

}  // namespace oxel
