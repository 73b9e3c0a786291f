/*
 * Turns a drive number into a device path and moves one boot record between that device and the
 * caller's buffer. A letter leads to the volume's boot sector, a number from FIRST_PHYSICAL_DRIVE
 * up to a disk's master boot record, and reading and writing split the same way. Each operation
 * makes its own Device, which holds at most one handle and closes it when the operation returns.
 * Only the read of a master boot record has a second way: it tries the direct read, then an opened
 * handle.
 */
#include "handlers/boot/SectorAccess.h"

#include "platform/Log.h"
#include "platform/abi/module/ScanData.h"
#include "utility/kitCommon/Format.h"
#include "utility/kitCommon/io/LfaOpen.h"

namespace oxel {
namespace {

constexpr DWORD SECTOR_SIZE = sizeof(BootRecord);
constexpr DWORD READ_AND_WRITE = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SHARE_READ_AND_WRITE = FILE_SHARE_READ | FILE_SHARE_WRITE;

WString DevicePathOf(std::uint16_t drive) {
    WString path;
    // The letter 'C' gives \\.\C: and FIRST_PHYSICAL_DRIVE + 1 gives \\.\PhysicalDrive1. The
    // callers have turned away lower numbers, so the difference is not negative.
    if (IsDriveLetter(drive)) {
        Format(path, TEXT("\\\\.\\%c:"), drive);
    } else {
        Format(path, TEXT("\\\\.\\PhysicalDrive%d"), drive - FIRST_PHYSICAL_DRIVE);
    }
    return path;
}

/// A drive's device, with the sibling's functions where it offers them and Windows' own where it does not.
class Device {
public:
    Device(const PluginInterfaceClass* lfa, std::uint16_t drive) : m_path(DevicePathOf(drive)) {
        GetLfaFunctionTable(m_lfa, lfa);
    }
    // The destructor closes the handle, so a copy would close it a second time.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() { CloseLfaHandle(m_lfa, m_handle); }

    [[nodiscard]] const WString& Path() const { return m_path; }

    /// Needs no `Open`. The sibling reads below any filter with which a virus might hide its sector.
    [[nodiscard]] bool ReadDirectly(BootRecord& sector) const {
        // Compared with the sector size afterwards, so a call that succeeds but delivers fewer
        // bytes still counts as a failure.
        DWORD count = 0;
        return CreateFileWOplockHelper(m_lfa, sector.data(), SECTOR_SIZE, &count, m_path.c_str()) &&
               count == SECTOR_SIZE;
    }

    // To be called once per Device: a second call would replace the handle without closing the
    // first.
    [[nodiscard]] bool Open(DWORD access, DWORD share) {
        m_handle = CreateFileWOplock(m_lfa, m_path.c_str(), access, share);
        return IsValidHandle(m_handle);
    }

    [[nodiscard]] bool ReadSector(BootRecord& sector) const {
        // The functions are chosen one by one, so a table that offers only one of seek and read
        // still works. The seek to offset zero makes the result independent of where the handle
        // stood.
        const auto seek = m_lfa.table.pfSetFilePointerEx != nullptr ? m_lfa.table.pfSetFilePointerEx : SetFilePointerEx;
        if (!seek(m_handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
            LOG_ERROR << "SetFilePointer() failed !! GetLastError(): " << GetLastError();
            return false;
        }
        const auto read = m_lfa.table.pfReadFile != nullptr ? m_lfa.table.pfReadFile : ReadFile;
        if (DWORD count = 0; !read(m_handle, sector.data(), SECTOR_SIZE, &count, nullptr) || count != SECTOR_SIZE) {
            LOG_ERROR << "ReadFile() failed !! GetLastError(): " << GetLastError() << ", bytes read: " << count;
            return false;
        }
        return true;
    }

    /// For a device that has just been opened, and so stands at its start. The sibling has no write of its own.
    Status WriteSector(const BootRecord& sector) const {
        // Writes where the handle stands. After a ReadSector on the same Device that would be byte
        // 512, the second sector, so reading and writing each use a Device of their own.
        if (DWORD count = 0;
            !WriteFile(m_handle, sector.data(), SECTOR_SIZE, &count, nullptr) || count != SECTOR_SIZE) {
            LOG_ERROR << "Write file error!!, errno: " << GetLastError();
            return OXEL_ERR_WRITE_SECTOR;
        }
        return OXEL_SUCCESS;
    }

private:
    WString m_path;
    LfaOpenHolder m_lfa;
    // Stays invalid until Open succeeds; ReadDirectly goes by the path and does not touch it.
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

Status ReadFloppyBootSector(const PluginInterfaceClass* lfa, std::uint16_t drive, BootRecord& sector) {
    Device device(lfa, drive);
    LOG_TRACE << "read disk boot sector: " << device.Path();
    if (!device.Open(READ_AND_WRITE, SHARE_READ_AND_WRITE)) {
        LOG_TRACE << "CreateFileW() failed !! GetLastError(): " << GetLastError();
        return OXEL_ERR_ACCESS_FAILED;
    }
    // A failed open and a failed read give the same status here, while ReadMbr reports the latter
    // as OXEL_ERR_READ_SECTOR.
    return device.ReadSector(sector) ? OXEL_SUCCESS : OXEL_ERR_ACCESS_FAILED;
}

Status ReadMbr(const PluginInterfaceClass* lfa, std::uint16_t drive, BootRecord& sector) {
    Device device(lfa, drive);
    LOG_TRACE << "read disk [" << drive << "] partition: " << device.Path();
    // What a failed direct read may have left in the buffer does no harm if the second way
    // succeeds, as that fills the whole sector again.
    if (device.ReadDirectly(sector)) {
        return OXEL_SUCCESS;
    }
    LOG_WARNING << "Fails to use true API to read MBR. Try to use lfa.open() to read MBR.";
    if (!device.Open(GENERIC_READ, FILE_SHARE_ALL)) {
        LOG_ERROR << "CreateFileW() failed !! GetLastError(): " << GetLastError();
        return OXEL_ERR_ACCESS_FAILED;
    }
    return device.ReadSector(sector) ? OXEL_SUCCESS : OXEL_ERR_READ_SECTOR;
}

Status WriteFloppyBootSector(const PluginInterfaceClass* lfa, std::uint16_t drive, const BootRecord& sector) {
    Device device(lfa, drive);
    LOG_TRACE << "write disk [" << drive << "] boot sector: " << device.Path();
    if (!device.Open(READ_AND_WRITE, SHARE_READ_AND_WRITE)) {
        LOG_ERROR << "Create file error!!, errno: " << GetLastError();
        return OXEL_INVALID_PARAM;
    }
    // The device was opened just above and nothing has moved its position, so the record lands in
    // the first sector.
    return device.WriteSector(sector);
}

Status WriteMbr(const PluginInterfaceClass* lfa, std::uint16_t drive, const BootRecord& sector) {
    Device device(lfa, drive);
    LOG_TRACE << "write disk [" << drive << "] partition: " << device.Path();
    if (!device.Open(READ_AND_WRITE, SHARE_READ_AND_WRITE)) {
        LOG_ERROR << "CreateFileW() failed !! GetLastError(): " << GetLastError();
        return OXEL_ERR_ACCESS_FAILED;
    }
    return device.WriteSector(sector);
}

}  // namespace

Status GetDiskData(const PluginInterfaceClass* lfa, std::uint16_t drive, BootRecord& sector) {
    LOG_TRACE << "enter GetDiskData(), drive: " << drive;
    if (IsDriveLetter(drive)) {
        return ReadFloppyBootSector(lfa, drive, sector);
    }
    // Only the capitals A to Z count as letters. A number that is neither a letter nor a physical
    // disk's is refused before a device is opened.
    return drive >= FIRST_PHYSICAL_DRIVE ? ReadMbr(lfa, drive, sector) : OXEL_INVALID_PARAM;
}

Status SetDiskData(const PluginInterfaceClass* lfa, std::uint16_t drive, const BootRecord& sector) {
    if (IsDriveLetter(drive)) {
        return WriteFloppyBootSector(lfa, drive, sector);
    }
    return drive >= FIRST_PHYSICAL_DRIVE ? WriteMbr(lfa, drive, sector) : OXEL_INVALID_PARAM;
}

}  // namespace oxel
