// What /proc says about one process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "standin/windows/core/Time.h"

namespace oxel::standin {

struct ProcessStatus {
    pid_t parentId = 0;
    FILETIME creationTime{};
    FileTicks kernelTime{};
    FileTicks userTime{};
};

std::filesystem::path ProcessFolder(pid_t id);

/// Nothing for a process that has gone.
std::optional<ProcessStatus> ReadProcessStatus(pid_t id);

}  // namespace oxel::standin
