#include "standin/host/Machine.h"

#include <cstdlib>
#include <stdexcept>

#include "standin/portable/Paths.h"

namespace oxel::standin {

namespace fs = std::filesystem;

const char* const DEFAULT_STATE_FOLDER_TEXT = "%LOCALAPPDATA%\\hubServiceShell";

fs::path DefaultStateFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    return local != nullptr && *local != L'\0' ? fs::path(local) / L"hubServiceShell" : fs::path();
}

// The system is the machine: its drives and its registry are the real ones.
fs::path StartMachine(const fs::path& stateFolder) {
    if (stateFolder.empty()) {
        throw std::runtime_error("there is no local application data folder: name a state folder with --state");
    }
    std::error_code error;
    fs::create_directories(stateFolder, error);
    fs::path resolved = error ? fs::path() : fs::canonical(stateFolder, error);
    if (error) {
        throw std::runtime_error("state folder " + portable::NarrowText(stateFolder) + ": " + error.message());
    }
    RecordInstallation();
    return resolved;
}

void AttachDiskImage(const fs::path& /*image*/) {
    throw std::runtime_error("an image becomes a disk only on the Linux stand-in");
}

void AttachVolumeImage(WCHAR /*letter*/, const fs::path& /*image*/) {
    throw std::runtime_error("an image becomes a drive only on the Linux stand-in");
}

std::shared_ptr<const void> PermitTermination(std::uint32_t /*processId*/) {
    return nullptr;  // nothing to hold: TerminateProcess is the system's
}

}  // namespace oxel::standin
