#include "standin/kit/Installation.h"

#include <atomic>
#include <mutex>

#include "standin/portable/SharedMutex.h"

namespace {

// Not a std::mutex: on Windows the runtime gives one an event the first time that a thread waits for it and keeps it
// while the mutex lives, and this one lives with the process, so a test that counts its handles found one more
// whenever two of its threads happened to meet here.
oxel::portable::SharedMutex g_mutex;
oxel::standin::Installation g_installation;
std::atomic<WCHAR> g_appVDrive = 0;  // Asked for every file, so it is read without the lock.

}  // namespace

void oxel::standin::SetInstallation(const Installation& installation) {
    const std::lock_guard lock(g_mutex);
    g_installation = installation;
    g_appVDrive = installation.appVDrive;
}

bool GetInstalledFolder(WCHAR* folder, DWORD capacity) noexcept {
    const std::lock_guard lock(g_mutex);
    const oxel::WString& installed = g_installation.folder;
    if (folder == nullptr || installed.empty() || installed.size() >= capacity) {
        return false;
    }
    folder[installed.copy(folder, installed.size())] = 0;
    return true;
}

bool IsAppV_Drive(const WCHAR* path) noexcept {
    constexpr oxel::WStringView LONG_PATH_PREFIX = TEXT("\\\\?\\");
    const WCHAR drive = g_appVDrive;
    if (drive == 0) {
        return false;
    }
    oxel::WStringView rest = oxel::ViewOrEmpty(path);
    if (rest.starts_with(LONG_PATH_PREFIX)) {
        rest.remove_prefix(LONG_PATH_PREFIX.size());
    }
    return rest.size() >= 2 && rest[1] == TEXT(':') && (rest[0] == drive || rest[0] == drive - 'A' + 'a');
}

bool GetMsOfficeServiceId(DWORD& threadId, DWORD& processId) noexcept {
    const std::lock_guard lock(g_mutex);
    if (!g_installation.officeService) {
        return false;
    }
    threadId = g_installation.officeService->threadId;
    processId = g_installation.officeService->processId;
    return true;
}
