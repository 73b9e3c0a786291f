// The program file of a process.

#include <psapi.h>

#include <filesystem>
#include <string>

#include "standin/windows/Drives.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/system/Process.h"

using namespace oxel::standin;

DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, WCHAR* buffer, DWORD capacity) {
    const auto object = ProcessOf(process, PROCESS_QUERY_LIMITED_INFORMATION);
    if (!object || FaultInjected(__func__)) {
        return 0;
    }
    if (module || capacity == 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::error_code error;
    const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(object->id) + "/exe", error);
    if (error) {
        return Fail(error == std::errc::permission_denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    }
    const auto path = ToWindowsPath(image);
    if (!path) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const std::size_t length = path->copy(buffer, capacity - 1);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
}
