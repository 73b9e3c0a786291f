#include "standin/host/Machine.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "standin/portable/Paths.h"
#include "standin/portable/RegistryRedirect.h"
#include "standin/portable/Text.h"

namespace oxel::standin {

namespace fs = std::filesystem;

namespace {

/// For the life of the process, from the first start on, when the environment names a registry of the run's own.
void RedirectRegistryWhenAsked() {
    const wchar_t* key = _wgetenv(REGISTRY_VARIABLE);
    if (key == nullptr || *key == L'\0') {
        return;
    }
    try {
        [[maybe_unused]] static const portable::RegistryRedirect redirect(HKEY_CURRENT_USER, WString(key));
    } catch (const std::system_error& error) {
        throw std::runtime_error(portable::ToUtf8(REGISTRY_VARIABLE) + ": " + error.what());
    }
}

}  // namespace

const char* const DEFAULT_STATE_FOLDER_TEXT = "%LOCALAPPDATA%\\hubServiceShell";

fs::path DefaultStateFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    return local != nullptr && *local != L'\0' ? fs::path(local) / L"hubServiceShell" : fs::path();
}

// The system is the machine: its drives and its registry are the real ones, but for a registry of the run's own.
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
    RedirectRegistryWhenAsked();  // before anything is written, and before the module is loaded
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
