// The one way in which scan code reads a file, wherever its bytes come from.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

/// Opens on construction: backup data when a context is given, else through the raw file access when the mode asks
/// for it and the sibling is ready, else with plain Windows calls. When the backup data fails, the file itself takes
/// its place, once. Numbers are `IO_FAILED` on failure. Belongs to one thread.
class CLFAIoObject {
public:
    /// `lfa` may be null. The organizer is needed for backup data, and to ask the sibling about an oplock.
    CLFAIoObject(const PluginInterfaceClass* lfa, WString path, Flags<LfaMode> mode,
                 const BackupReadContext* backupReadContext = nullptr, PluginInterfaceOrganizer* organizer = nullptr);
    CLFAIoObject(const CLFAIoObject&) = delete;
    CLFAIoObject& operator=(const CLFAIoObject&) = delete;

    /// The outcome of the open, until a later operation fails.
    Status GetStatus() const { return m_Status; }

    /// Whether there is a handle. Backup data has none, nor has `LfaMode::NoAccess` without the sibling.
    [[nodiscard]] bool IsOpen() const { return m_pFile && m_pFile->IsOpen(); }

    /// The Windows error of the open; the bits of `OXEL_ERR_FAIL` when nothing was tried.
    [[nodiscard]] DWORD GetLastError() const;

    /// The attributes as they were at the open; `IO_FAILED` when they could not be read.
    [[nodiscard]] std::uint32_t AttributesAtOpen() const { return m_attributes; }

    [[nodiscard]] const WString& FileName() const { return m_wstrFileName; }

    std::uint32_t read(std::uint32_t count, void* buffer);
    std::uint32_t lseek(std::int32_t offset, DWORD origin);
    /// A size of 2 GiB or more has bit 31 set.
    std::uint32_t size();
    std::uint32_t truncate(std::uint32_t length);
    std::uint32_t getattr();
    bool setattr(std::uint32_t attributes);
    /// Any of the three may be null.
    bool getFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

    void open();
    void close();

    /// Goes over from the backup data to the file itself, at the same position.
    bool reopenIfBackupRead();

private:
    struct CloseAndDelete {
        void operator()(OxelIo* io) const;
    };
    using BackEnd = std::unique_ptr<OxelIo, CloseAndDelete>;

    [[nodiscard]] OxelIo* Io() const { return m_pFile ? m_pFile.get() : m_pBackup.get(); }
    std::uint32_t Checked(std::uint32_t result, Status failure);

    template <typename Result, typename Operation>
    Result WithFallback(Result failure, Operation operation);

    Status OpenBackup();
    Status OpenFile();
    void OpenThroughLfa(DWORD access);
    void openwithlock(DWORD access);
    void openwithlock_OnCertainErrors(DWORD access);

    WString m_wstrFileName;
    Flags<LfaMode> m_mode;
    BackupReadContext m_backupContext;
    PluginInterfaceOrganizer* m_organizer;
    LfaFunctionTable m_table;
    bool m_lfaReady = false;
    bool m_mayReopen = true;
    Status m_Status = OXEL_SUCCESS;
    std::uint32_t m_attributes = IO_FAILED;
    BackEnd m_pBackup;
    BackEnd m_pFile;  ///< After the table, through which it closes.
};

}  // namespace oxel
