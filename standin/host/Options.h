// What the user asked for on the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/abi/detection/ActionCode.h"

namespace oxel::standin {

struct Session;

enum class ExitStatus {
    Clean = 0,
    Detected = 1,
    Incomplete = 2,  ///< Nothing was found, but something was not scanned; also a usage error.
};

struct Options {
    void (*command)(Session&) = nullptr;
    std::vector<std::string> operands;
    std::uint32_t processId = 0;

    std::filesystem::path rules;  ///< Empty for the default ones.
    ActionCode action = ActionCode::LogOnly;
    std::vector<std::string> exclusions;
    std::vector<std::string> settings;  ///< KEY=VALUE
    std::filesystem::path stateFolder;
    std::uint32_t threads = 1;
    std::uint32_t logLevel = 0;
    bool json = false;
    bool incremental = false;
    bool cleanBootRecord = false;
};

/// Gives an exit status instead when it has printed help, or what is wrong with the command line.
std::variant<Options, ExitStatus> ParseCommandLine(int argc, char** argv);

}  // namespace oxel::standin
