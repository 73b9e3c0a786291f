#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

std::uint32_t OxelIo::read(std::uint32_t count, void* buffer) {
    DWORD bytesRead = 0;
    return IsOpen() && ReadFile(m_hfd, buffer, count, &bytesRead, nullptr) ? bytesRead : IO_FAILED;
}

std::uint32_t OxelIo::lseek(std::int32_t offset, DWORD origin) {
    return SeekWith(SetFilePointerEx, offset, origin);
}

std::uint32_t OxelIo::size() {
    LARGE_INTEGER fileSize{};
    return IsOpen() && GetFileSizeEx(m_hfd, &fileSize) ? NarrowSize(fileSize.QuadPart) : IO_FAILED;
}

std::uint32_t OxelIo::write(std::uint32_t count, const void* buffer) {
    DWORD bytesWritten = 0;
    return IsOpen() && WriteFile(m_hfd, buffer, count, &bytesWritten, nullptr) ? bytesWritten : IO_FAILED;
}

std::uint32_t OxelIo::truncate(std::uint32_t length) {
    // After a failed seek the file would be cut wherever the position happened to be.
    const bool placed = lseek(static_cast<std::int32_t>(length), FILE_BEGIN) != IO_FAILED;
    return placed && SetEndOfFile(m_hfd) ? 0 : IO_FAILED;
}

HANDLE OxelIo::open(DWORD access) {
    OpenWith(OpenLockFileW, access);
    return m_hfd;
}

void OxelIo::close() {
    if (IsOpen()) {
        CloseLockFile(std::exchange(m_hfd, INVALID_HANDLE_VALUE));
    }
}

std::uint32_t OxelIo::getattr() {
    return GetFileAttributesW(m_wstrFileName.c_str());
}

bool OxelIo::setattr(std::uint32_t attributes) {
    return SetFileAttributesW(m_wstrFileName.c_str(), attributes) != FALSE;
}

bool OxelIo::getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    return IsOpen() && GetFileTime(m_hfd, creation, lastAccess, lastWrite);
}

void OxelIo::OpenWith(decltype(&CreateFileW) create, DWORD access) {
    close();
    m_hfd = create(m_wstrFileName.c_str(), access, FILE_SHARE_ALL, nullptr, OPEN_EXISTING,
                   FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
    m_dwLastOpenError = GetLastError();
}

std::uint32_t OxelIo::SeekWith(decltype(&SetFilePointerEx) seek, std::int32_t offset, DWORD origin) {
    LARGE_INTEGER distance{};
    distance.QuadPart = origin == FILE_BEGIN ? LONGLONG{static_cast<std::uint32_t>(offset)} : LONGLONG{offset};
    LARGE_INTEGER position{};
    const bool moved = IsOpen() && seek(m_hfd, distance, &position, origin);
    return moved ? static_cast<std::uint32_t>(position.QuadPart) : IO_FAILED;
}

std::uint32_t OxelIo::NarrowSize(std::int64_t size) {
    constexpr std::uint32_t TOO_LARGE = 0x80000000;
    return static_cast<std::uint32_t>(size) | (std::in_range<std::uint32_t>(size) ? 0 : TOO_LARGE);
}

}  // namespace oxel
