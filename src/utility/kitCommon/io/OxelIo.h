// The base of the file back ends, and the one that uses plain Windows calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "platform/WString.h"
#include "utility/kitCommon/io/OpenLockFile.h"

namespace oxel {

/// What every count, position, size and attribute word of a back end is on failure.
inline constexpr std::uint32_t IO_FAILED = 0xFFFFFFFF;

/// Belongs to one thread. Its destructor does not close the handle, which may be a caller's.
class OxelIo {
public:
    explicit OxelIo(WString fileName, HANDLE handle = INVALID_HANDLE_VALUE)
        : m_wstrFileName(std::move(fileName)), m_hfd(handle) {}
    OxelIo(const OxelIo&) = delete;
    OxelIo& operator=(const OxelIo&) = delete;
    virtual ~OxelIo() = default;

    [[nodiscard]] virtual bool isLfa() const { return false; }
    virtual std::uint32_t read(std::uint32_t count, void* buffer);
    /// From FILE_BEGIN the offset is taken as unsigned.
    virtual std::uint32_t lseek(std::int32_t offset, DWORD origin);
    /// A size of 2 GiB or more has bit 31 set, which callers read as unusable.
    virtual std::uint32_t size();
    virtual std::uint32_t write(std::uint32_t count, const void* buffer);
    /// 0 on success.
    virtual std::uint32_t truncate(std::uint32_t length);
    virtual HANDLE open(DWORD access);
    virtual void close();
    virtual std::uint32_t getattr();
    virtual bool setattr(std::uint32_t attributes);
    /// Any of the three may be null.
    virtual bool getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

    [[nodiscard]] bool IsOpen() const { return IsValidHandle(m_hfd); }
    [[nodiscard]] DWORD LastOpenError() const { return m_dwLastOpenError; }

protected:
    /// Every back end opens in the same way; only the call differs.
    void OpenWith(decltype(&CreateFileW) create, DWORD access);
    std::uint32_t SeekWith(decltype(&SetFilePointerEx) seek, std::int32_t offset, DWORD origin);
    static std::uint32_t NarrowSize(std::int64_t size);

    WString m_wstrFileName;
    HANDLE m_hfd;
    DWORD m_dwLastOpenError = 0;
};

/// Over a handle that the caller holds.
class OxelHandleIo final : public OxelIo {
public:
    explicit OxelHandleIo(HANDLE handle) : OxelIo({}, handle) {}
};

/// A new back end; null when there is no memory for it.
template <typename Io, typename... Arguments>
std::unique_ptr<Io> TryToMake(const Arguments&... arguments) try {
    return std::make_unique<Io>(arguments...);
} catch (const std::bad_alloc&) {
    return nullptr;
}

}  // namespace oxel
