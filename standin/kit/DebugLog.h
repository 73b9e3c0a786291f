// How the host and the tests steer the logging stand-in. Until told otherwise it logs nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace oxel::standin {

/// One line as the module wrote it, in UTF-8.
struct LogLine {
    std::string module;
    std::uint32_t level = 0;
    std::string file;
    std::uint32_t line = 0;
    std::string text;
    bool textWasNull = false;  ///< The module hands an empty text over as a null pointer.
};

using LogSink = std::function<void(const LogLine&)>;

/// Every module then writes the lines of this level and above; 0 switches logging off.
void SetLogLevel(std::uint32_t level) noexcept;

/// Lines go to `sink`, one at a time. With an empty sink they go to the standard error.
void SetLogSink(LogSink sink);

}  // namespace oxel::standin
