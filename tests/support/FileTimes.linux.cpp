#include "support/FileTimes.h"

#include <filesystem>

#include "support/TestFiles.h"

void oxel::test::SetLastWriteTime(WStringView path, std::chrono::sys_time<std::chrono::milliseconds> time) {
    std::filesystem::last_write_time(HostPathOf(path), std::chrono::file_clock::from_sys(time));
}
