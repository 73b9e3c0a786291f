#include "utility/kitCommon/io/LfaIo.h"

#include "platform/Log.h"
#include "platform/SdkNames.h"

namespace oxel {

template <typename Information>
std::optional<Information> LfaIo::Query() {
    Information information;
    if (!IsOpen() || !m_table.pfZwQueryInformationFileW(m_hfd, &information, sizeof information, Information::CLASS)) {
        return std::nullopt;
    }
    return information;
}

template <typename Information>
bool LfaIo::Set(Information information) {
    return IsOpen() && m_table.pfZwSetInformationFileW(m_hfd, &information, sizeof information, Information::CLASS);
}

bool LfaIo::CanUse(const LfaFunctionTable& table) {
    return table.pfCreateFileW != nullptr && table.pfCloseHandle != nullptr &&
           table.pfZwQueryInformationFileW != nullptr && table.pfZwSetInformationFileW != nullptr;
}

bool LfaIo::isLfa() const {
    return m_mode == LfaMode::LockOnCertainErrors || m_mode == LfaMode::LockOnAnyError;
}

std::optional<std::int64_t> LfaIo::PositionOf(DWORD origin) {
    if (origin == FILE_BEGIN) {
        return 0;
    }
    if (origin == FILE_END) {
        const auto end = static_cast<std::int32_t>(size());
        return end >= 0 ? std::optional<std::int64_t>(end) : std::nullopt;
    }
    if (origin != FILE_CURRENT) {
        return std::nullopt;
    }
    const auto current = Query<LfaPositionInformation>();
    if (!current) {
        LOG_ERROR << "LfaIo::lseek() pfZwQueryInformationFileW failed";
        return std::nullopt;
    }
    if (!std::in_range<std::int32_t>(current->position)) {
        LOG_ERROR << "LfaIo::lseek() current byte offset > 0x7FFFFFFF";
        return std::nullopt;
    }
    return current->position;
}

std::uint32_t LfaIo::lseek(std::int32_t offset, DWORD origin) {
    if (!IsOpen()) {
        LOG_ERROR << "LfaIo::lseek() handle (m_hfd = " << m_hfd << ") is invalid. m_wstrFileName = " << m_wstrFileName;
        return IO_FAILED;
    }
    const std::optional<std::int64_t> base = PositionOf(origin);
    if (!base) {
        return IO_FAILED;
    }
    const std::int64_t position = *base + offset;
    if (position < 0 || !std::in_range<std::int32_t>(position)) {
        LOG_ERROR << "LfaIo::lseek() return of offset is negative value";
        return IO_FAILED;
    }
    if (!Set(LfaPositionInformation{position})) {
        LOG_ERROR << "LfaIo::lseek() pfZwSetInformationFileW failed";
        return IO_FAILED;
    }
    return static_cast<std::uint32_t>(position);
}

std::uint32_t LfaIo::size() {
    const auto information = Query<LfaStandardInformation>();
    if (!information && IsOpen()) {
        LOG_ERROR << "LfaIo::size() pfZwQueryInformationFileW failed";
    }
    return information ? NarrowSize(information->endOfFile) : IO_FAILED;
}

std::uint32_t LfaIo::truncate(std::uint32_t length) {
    return std::in_range<std::int32_t>(length) && Set(LfaEndOfFileInformation{length}) ? 0 : IO_FAILED;
}

HANDLE LfaIo::open(DWORD access) {
    const bool withAccess = !m_mode.Has(LfaMode::NoAccess);
    const DWORD asked = withAccess ? access : 0;
    OpenWith(m_table.pfCreateFileW, asked);
    if (IsOpen() && withAccess && lseek(0, FILE_BEGIN) == IO_FAILED) {
        close();
    }
    if (!IsOpen() && m_dwLastOpenError != ERROR_CANNOT_BREAK_OPLOCK) {
        LOG_ERROR << "LfaIo::open(m_wstrFileName = " << m_wstrFileName << ", dwAccess = " << asked
                  << ") set invalid handle. m_dwLastOpenError = " << m_dwLastOpenError;
    }
    return m_hfd;
}

void LfaIo::close() {
    if (IsOpen()) {
        m_table.pfCloseHandle(std::exchange(m_hfd, INVALID_HANDLE_VALUE));
    }
}

std::uint32_t LfaIo::getattr() {
    const auto information = Query<LfaBasicInformation>();
    return information ? information->attributes : IO_FAILED;
}

bool LfaIo::setattr(std::uint32_t attributes) {
    const bool done = Set(LfaBasicInformation{.attributes = attributes});
    if (!done && IsOpen()) {
        LOG_ERROR << "LFA set file attribute error, last error code is " << GetLastError();
    }
    return done;
}

bool LfaIo::getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    const auto information = Query<LfaBasicInformation>();
    if (!information) {
        return false;
    }
    for (const auto& [output, time] :
         {std::pair(creation, information->creationTime), std::pair(lastAccess, information->lastAccessTime),
          std::pair(lastWrite, information->lastWriteTime)}) {
        if (output != nullptr) {
            *output = time;
        }
    }
    return true;
}

}  // namespace oxel
