#include "utility/kitCommon/io/CLFAIoObject.h"

#include "platform/Log.h"
#include "platform/SdkNames.h"
#include "utility/kitCommon/io/BackupReadIo.h"
#include "utility/kitCommon/io/LfaLockIo.h"
#include "utility/kitCommon/io/LfaOpen.h"

namespace oxel {

void CLFAIoObject::CloseAndDelete::operator()(OxelIo* io) const {
    const std::unique_ptr<OxelIo> owner(io);
    owner->close();
}

CLFAIoObject::CLFAIoObject(const PluginInterfaceClass* lfa, WString path, Flags<LfaMode> mode,
                           const BackupReadContext* backupReadContext, PluginInterfaceOrganizer* organizer)
    : m_wstrFileName(std::move(path)),
      m_mode(mode),
      m_backupContext(backupReadContext != nullptr ? *backupReadContext : BackupReadContext{}),
      m_organizer(organizer) {
    m_lfaReady = !mode.None() && !mode.Has(LfaMode::BackupReadOnly) && lfa != nullptr &&
                 Succeeded(lfa->CallFunc(CMD_LFA_GET_FUNCTION_TABLE, nullptr, &m_table)) && LfaIo::CanUse(m_table);
    open();
}

void CLFAIoObject::open() {
    m_pFile.reset();
    const bool hasBackupData = m_backupContext.size != 0 && m_organizer != nullptr;
    m_Status = hasBackupData && !m_pBackup ? OpenBackup() : OpenFile();
    if (OxelIo* io = Io()) {
        m_attributes = io->getattr();
    }
}

Status CLFAIoObject::OpenBackup() {
    m_pBackup.reset(TryToMake<BackupReadIo>(m_wstrFileName, m_backupContext, m_organizer).release());
    if (!m_pBackup) {
        LOG_ERROR << "new BackupReadIo error";
        return OXEL_KORA_OPEN_ERR;
    }
    return OXEL_SUCCESS;
}

Status CLFAIoObject::OpenFile() {
    if (m_mode.Has(LfaMode::BackupReadOnly)) {
        return m_pBackup ? OXEL_SUCCESS : OXEL_KORA_OPEN_ERR;
    }
    const DWORD access = m_mode.Has(LfaMode::AttributesOnly) ? FILE_READ_ATTRIBUTES : GENERIC_READ;
    if (m_lfaReady) {
        OpenThroughLfa(m_mode.Has(LfaMode::FullAccess) ? LFA_FULL_ACCESS : access);
    } else {
        m_pFile.reset(TryToMake<OxelIo>(m_wstrFileName).release());
        if (!m_pFile) {
            LOG_ERROR << "new OxelIo error";
        } else if (m_mode.Has(LfaMode::NoAccess)) {
            return OXEL_SUCCESS;
        } else {
            m_pFile->open(access);
        }
    }
    if (IsOpen()) {
        return OXEL_SUCCESS;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND ? OXEL_ERR_NOT_FOUND : OXEL_KORA_OPEN_ERR;
}

void CLFAIoObject::OpenThroughLfa(DWORD access) {
    m_pFile.reset(TryToMake<LfaIo>(m_table, m_wstrFileName, m_mode).release());
    if (!m_pFile) {
        LOG_ERROR << "new lfaio error. LfaMode=" << m_mode;
        return;
    }
    if (IsValidHandle(m_pFile->open(access))) {
        return;
    }
    const DWORD error = m_pFile->LastOpenError();
    if (error == ERROR_OPLOCK_BREAK_IN_PROGRESS ||
        (error == ERROR_CANNOT_BREAK_OPLOCK && AllowRetryOnCannotBreakOplock(m_organizer, m_wstrFileName))) {
        openwithlock(access);
        if (IsOpen()) {
            return;
        }
        LOG_ERROR << "CreateFileWOplock failed. err=" << error
                  << " Retry by OpenLockFileW failed. err=" << GetLastError() << " File=" << m_wstrFileName;
    }
    if (m_mode.Has(LfaMode::LockOnAnyError)) {
        LOG_ERROR << "m_pIo->open() failed. call openwithlock()";
        openwithlock(access);
    } else if (m_mode.Has(LfaMode::LockOnCertainErrors)) {
        LOG_ERROR << "m_pIo->open() failed. call openwithlock_OnCertainErrors()";
        openwithlock_OnCertainErrors(access);
    }
}

void CLFAIoObject::openwithlock(DWORD access) {
    auto io = LfaLockIo::CanUse(m_table) ? TryToMake<LfaLockIo>(m_table, m_wstrFileName, LfaMode::LockOnCertainErrors)
                                         : nullptr;
    if (!io) {
        LOG_ERROR << "new lfaio error";
        return;
    }
    m_pFile.reset(io.release());
    m_pFile->open(access);
}

void CLFAIoObject::openwithlock_OnCertainErrors(DWORD access) {
    const DWORD error = m_pFile->LastOpenError();
    LOG_TRACE << "CLFAIoObject::openwithlock() dwErr=" << error;
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_NOT_FOUND) {
        openwithlock(access);
    }
}

void CLFAIoObject::close() {
    m_pFile.reset();
    m_pBackup.reset();
}

bool CLFAIoObject::reopenIfBackupRead() {
    if (!m_mayReopen || !m_pBackup || m_mode.Has(LfaMode::BackupReadOnly)) {
        return false;
    }
    m_mayReopen = false;
    const std::uint32_t position = lseek(0, FILE_CURRENT);
    open();
    if (Succeeded(m_Status) && IsOpen() && lseek(static_cast<std::int32_t>(position), FILE_BEGIN) != IO_FAILED) {
        m_pBackup.reset();
        m_backupContext = {};
        return true;
    }
    m_pFile.reset();
    LOG_WARNING << "CLFAIoObject::reopenIfBackupRead failed m_Status = " << m_Status;
    return false;
}

DWORD CLFAIoObject::GetLastError() const {
    return Io() != nullptr ? Io()->LastOpenError() : ToUnderlying(OXEL_ERR_FAIL);
}

std::uint32_t CLFAIoObject::Checked(std::uint32_t result, Status failure) {
    if (result == IO_FAILED) {
        m_Status = failure;
    }
    return result;
}

template <typename Result, typename Operation>
Result CLFAIoObject::WithFallback(Result failure, Operation operation) {
    const Result result = Io() != nullptr ? operation(*Io()) : failure;
    return result == failure && reopenIfBackupRead() ? operation(*Io()) : result;
}

std::uint32_t CLFAIoObject::read(std::uint32_t count, void* buffer) {
    return Checked(WithFallback(IO_FAILED, [&](OxelIo& io) { return io.read(count, buffer); }), OXEL_ERR_READ_FAILED);
}

std::uint32_t CLFAIoObject::truncate(std::uint32_t length) {
    return Checked(WithFallback(IO_FAILED, [&](OxelIo& io) { return io.truncate(length); }), OXEL_ERR_MODIFY_FAILED);
}

bool CLFAIoObject::getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    return WithFallback(false, [&](OxelIo& io) { return io.getFileTime(creation, lastAccess, lastWrite); });
}

std::uint32_t CLFAIoObject::lseek(std::int32_t offset, DWORD origin) {
    return Checked(Io() != nullptr ? Io()->lseek(offset, origin) : IO_FAILED, OXEL_KORA_ACCESS_ERR);
}

std::uint32_t CLFAIoObject::size() {
    return Checked(Io() != nullptr ? Io()->size() : IO_FAILED, OXEL_ERR_ACCESS_FAILED);
}

std::uint32_t CLFAIoObject::getattr() {
    return Io() != nullptr ? Io()->getattr() : m_attributes;
}

bool CLFAIoObject::setattr(std::uint32_t attributes) {
    const bool done = Io() != nullptr && Io()->setattr(attributes);
    if (!done) {
        m_Status = OXEL_ERR_MODIFY_FAILED;
    }
    return done;
}

}  // namespace oxel
