// The hooks of the Linux stand-in of Windows, for a test built for real Windows, but for the injected faults, which
// InjectedFaults.windows.cpp gives. There is nothing to hook, so each throws: a test that needs one skips first, with
// OXEL_NEEDS_STANDIN, and one that forgot fails where it uses it. Only what Windows itself answers, the names of a
// drive's volume, is asked of it.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "standin/windows/Clock.h"
#include "standin/windows/CpuLoad.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Libraries.h"
#include "standin/windows/StateFolder.h"

namespace oxel::standin {
namespace {

[[noreturn]] void NotAvailable(const char* what) {
    throw std::logic_error(std::string(what) +
                           " is only in the Linux stand-in of Windows: skip with OXEL_NEEDS_STANDIN");
}

}  // namespace

void AdvanceClock(std::chrono::nanoseconds) {
    NotAvailable("The steered clock");
}

ScopedClockSpeed::ScopedClockSpeed(unsigned) : m_previous(0) {
    NotAvailable("The steered clock");
}

ScopedClockSpeed::~ScopedClockSpeed() = default;

bool AwaitTimedWait(std::chrono::milliseconds, std::size_t) {
    NotAvailable("The steered clock");
}

ScopedCpuLoad::ScopedCpuLoad(unsigned, unsigned) {
    NotAvailable("A scripted CPU load");
}

ScopedCpuLoad::~ScopedCpuLoad() = default;

void ScopedCpuLoad::Change(unsigned, unsigned) {
    NotAvailable("A scripted CPU load");
}

void MapDrive(WCHAR, const std::filesystem::path&, DriveOptions) {
    NotAvailable("A scripted drive");
}

void AttachDisk(unsigned, const std::filesystem::path&) {
    NotAvailable("A scripted disk");
}

WString DeviceNameOf(WCHAR letter) {
    const WCHAR drive[] = {letter, TEXT(':'), 0};
    WCHAR devices[MAX_PATH]{};
    if (QueryDosDeviceW(drive, devices, MAX_PATH) == 0) {
        throw std::runtime_error("The drive has no device");
    }
    return devices;  // The first of the names.
}

WString VolumeGuidPathOf(WCHAR letter) {
    const WCHAR root[] = {letter, TEXT(':'), TEXT('\\'), 0};
    WCHAR volume[MAX_PATH]{};
    if (!GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH)) {
        throw std::runtime_error("The drive has no volume");
    }
    WString path(volume);
    path.pop_back();  // Its trailing backslash.
    return path;
}

std::optional<WString> ToWindowsPath(const std::filesystem::path&) {
    NotAvailable("The stand-in's drives");
}

std::optional<std::filesystem::path> ToHostPath(WStringView) {
    NotAvailable("The stand-in's drives");
}

void SetStateFolder(const std::filesystem::path&) {
    NotAvailable("The stand-in's state folder");
}

std::filesystem::path StateFolder() {
    NotAvailable("The stand-in's state folder");
}

ScopedSystemLibrary::ScopedSystemLibrary(std::basic_string<WCHAR>, Exports) : m_module(nullptr) {
    NotAvailable("A scripted system library");
}

ScopedSystemLibrary::~ScopedSystemLibrary() = default;

}  // namespace oxel::standin
