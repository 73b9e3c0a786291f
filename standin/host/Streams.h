// The host's standard input, output and error, as each system has them.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "standin/host/StopRequest.h"

namespace oxel::standin {

/// The program's arguments in UTF-8; Windows hands main() those of the ANSI code page.
[[nodiscard]] std::vector<std::string> ArgumentsInUtf8(int argc, char** argv);

/// The next file that is opened could take the place of a closed stream, and be scanned as the input or written
/// over. Each is opened the wrong way round, so that using it still fails.
void OccupyClosedStreams();

[[nodiscard]] bool StandardErrorIsTerminal();

/// Reads the standard input to its end, to a stop, or until there is more than `limit`.
[[nodiscard]] std::error_code ReadStandardInput(const StopRequest& stop, std::size_t limit, std::string& content);

}  // namespace oxel::standin
