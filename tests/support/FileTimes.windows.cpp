#include "support/FileTimes.h"

#include <windows.h>

#include <cstdint>
#include <system_error>

void oxel::test::SetLastWriteTime(WStringView path, std::chrono::sys_time<std::chrono::milliseconds> time) {
    constexpr std::int64_t TICKS_TO_1970 = 116'444'736'000'000'000;  // Of 100 ns, from 1601.
    const auto ticks = static_cast<std::uint64_t>(time.time_since_epoch().count() * 10'000 + TICKS_TO_1970);
    const FILETIME written{.dwLowDateTime = static_cast<DWORD>(ticks),
                           .dwHighDateTime = static_cast<DWORD>(ticks >> 32)};
    const WString name(path);
    const HANDLE file =
        CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &written);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!set) {
        throw std::system_error(static_cast<int>(error), std::system_category(), "SetFileTime");
    }
}
