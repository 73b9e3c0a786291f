// hubServiceShell: stands in for the platform's host service, so that the module can be run from a command line.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "standin/host/Escape.h"
#include "standin/host/Interrupt.h"
#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/Streams.h"
#include "standin/host/commands/Commands.h"

namespace oxel::standin {
namespace {

ExitStatus Run(const Options& options) try {
    std::setlocale(LC_CTYPE, "C.UTF-8");  // libarchive gives the names of members only in the locale's characters
    const Interrupt interrupt;
    Report report(options.json);
    {
        Platform platform(options, report);
        Session session{options, platform, report, interrupt.Stop()};
        options.command(session);
    }  // the module finishes its pending actions as it shuts down, so the summary waits until here
    return report.Summarize();
} catch (const std::exception& error) {
    std::fprintf(stderr, "hubServiceShell: %s\n", EscapeForTerminal(error.what()).c_str());
    return ExitStatus::Incomplete;
}

}  // namespace
}  // namespace oxel::standin

int main(int argc, char** argv) {
    using namespace oxel::standin;
    OccupyClosedStreams();
    std::vector<std::string> arguments = ArgumentsInUtf8(argc, argv);
    std::vector<char*> pointers;
    pointers.reserve(arguments.size());
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    const std::variant<Options, ExitStatus> parsed =
        ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    const Options* options = std::get_if<Options>(&parsed);
    return static_cast<int>(options != nullptr ? Run(*options) : *std::get_if<ExitStatus>(&parsed));
}
