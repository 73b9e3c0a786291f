#include "support/JournalDrive.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "standin/windows/JournalControls.h"
#include "support/ImportPatch.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::test {
namespace {

struct Served {
    std::shared_ptr<standin::ChangeJournal> journal;
    DWORD serial = 0;  ///< Of the drive's volume.
    WString root;      ///< `C:\`.
};

}  // namespace

struct JournalDrive::Hooks : LivePatches<Hooks> {
    explicit Hooks(Served given) : LivePatches("JournalDrive"), served(std::move(given)) {}

    /// The drive's journal, where `handle` is on the drive.
    static const Served* ServedFor(HANDLE handle) {
        DWORD serial = 0;
        if (!GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
            return nullptr;
        }
        const Served& served = Live().served;
        return served.serial == serial ? &served : nullptr;
    }

    // Wine answers every journal control with ERROR_NOT_SUPPORTED, so those of the drive are answered here.
    static BOOL WINAPI ServeDeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                                            DWORD* returned, OVERLAPPED* overlapped) {
        const Served* served = standin::JournalControlName(code) ? ServedFor(device) : nullptr;
        if (served == nullptr) {
            return Live().deviceIoControl.Original()(device, code, in, inSize, out, outSize, returned, overlapped);
        }
        standin::Exchange exchange({static_cast<const char*>(in), inSize}, {static_cast<char*>(out), outSize});
        const DWORD error = standin::RunJournalControl(served->journal.get(), code, exchange);
        if (returned != nullptr) {
            *returned = static_cast<DWORD>(exchange.Written());
        }
        SetLastError(error);
        return error == ERROR_SUCCESS ? TRUE : FALSE;
    }

    // Wine finds a file by its id below any folder of the volume, but not below the volume's own handle: there the
    // root folder stands in for it. Its ids are the host's inode numbers, which the host gives again to a file made
    // after the one that had it was deleted (the module's own cache file, another test's file), where NTFS's hold a
    // sequence number that makes the old one stale. So an id leads only to the file that the journal has it for, as
    // over the Linux stand-in; otherwise the record of a deleted file would lead to a file the test never wrote.
    static HANDLE WINAPI ServeOpenFileById(HANDLE volume, FILE_ID_DESCRIPTOR* id, DWORD access, DWORD share,
                                           SECURITY_ATTRIBUTES* security, DWORD flags) {
        const auto original = Live().openFileById.Original();
        const Served* served = ServedFor(volume);
        if (served == nullptr) {
            return original(volume, id, access, share, security, flags);
        }
        if (id->Type != FileIdType || !served->journal->PathOf(static_cast<std::uint64_t>(id->FileId.QuadPart))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const ScopedHandle root(CreateFileW(served->root.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return root ? original(root.Get(), id, access, share, security, flags) : INVALID_HANDLE_VALUE;
    }

    const Served served;
    const TypedImportPatch<decltype(DeviceIoControl)> deviceIoControl{"kernel32.dll", "DeviceIoControl",
                                                                      ServeDeviceIoControl};
    const TypedImportPatch<decltype(OpenFileById)> openFileById{"kernel32.dll", "OpenFileById", ServeOpenFileById};
};

JournalDrive::JournalDrive(WCHAR, const std::filesystem::path& folder, std::shared_ptr<standin::ChangeJournal> journal)
    : m_root(std::filesystem::absolute(folder).native() + TEXT("\\")) {
    const WString driveRoot{m_root[0], TEXT(':'), TEXT('\\')};
    DWORD serial = 0;
    if (m_root[1] != TEXT(':') ||
        !GetVolumeInformationW(driveRoot.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        throw std::invalid_argument("A journal's folder must be on a local drive");
    }
    m_hooks = std::make_unique<Hooks>(Served{std::move(journal), serial, driveRoot});
}

JournalDrive::~JournalDrive() = default;

}  // namespace oxel::test
