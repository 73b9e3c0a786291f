/*
 * Turns the command line into an Options value, or into an exit status when there is nothing to
 * run. AddCommand() gives each subcommand the shared options and binds them to one Options object,
 * which the parser fills in directly. The chosen subcommand leaves its function in `command` and
 * does not run it. Two adjustments after the parse then settle which function runs and with what
 * action.
 */
#include "standin/host/Options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "standin/host/Machine.h"
#include "standin/host/commands/Commands.h"

namespace oxel::standin {
namespace {

constexpr std::uint32_t MAX_THREADS = 16;
constexpr std::uint32_t MAX_LOG_LEVEL = 6;

// The keys are both the accepted words and the lookup table, so a new action needs an entry here
// and a word in the help text of --action.
const std::map<std::string, ActionCode> ACTIONS = {
    {"report", ActionCode::LogOnly},
    {"quarantine", ActionCode::Quarantine},
    {"delete", ActionCode::Delete},
};

/// Adds a command with the options that all commands take.
CLI::App& AddCommand(CLI::App& app, Options& options, const char* name, const char* purpose, void (*run)(Session&)) {
    CLI::App& command = *app.add_subcommand(name, purpose);
    // The lambda keeps a reference to `options`, which must therefore outlive the parse. Only the
    // subcommand that the user names has its callback called.
    command.callback([&options, run] { options.command = run; });
    command.add_option("--rules", options.rules, "YARA rules in place of the default ones")->option_text("FILE");
    command
        .add_option_function<std::string>(
            "--action", [&options](const std::string& action) { options.action = ACTIONS.at(action); },
            "What happens to a detected file (default report: nothing on disk changes)")
        ->check(CLI::IsMember(ACTIONS))
        ->option_text("report|quarantine|delete");
    // One value for each use of the flag: in `scan --exclude a b`, `a` is the exclusion and `b` is
    // left over as a PATH.
    command.add_option("--exclude", options.exclusions, "A folder, or a file pattern with * and ?; may repeat")
        ->allow_extra_args(false)
        ->option_text("PATH");
    command.add_option("--set", options.settings, "Any setting, by its OXEL_CFG_ name; may repeat")
        ->allow_extra_args(false)
        ->option_text("KEY=VALUE");
    command
        .add_option("--state", options.stateFolder,
                    std::string("Holds the quarantine (default ") + DEFAULT_STATE_FOLDER_TEXT + ")")
        ->option_text("DIR");
    // The range check rejects 0 and 17 while parsing, so later code gets a count from 1 to 16.
    command.add_option("--threads", options.threads, "The threads that scan a folder, 1 to 16 (default 1)")
        ->check(CLI::Range(1U, MAX_THREADS))
        ->option_text("N");
    command.add_flag("--json", options.json, "One JSON object a line on stdout");
    command.add_option("--log-level", options.logLevel, "The module's log on stderr, from 1 (everything) to 6 (fatal)")
        ->check(CLI::Range(0U, MAX_LOG_LEVEL))
        ->option_text("N");
    return command;
}

}  // namespace

std::variant<Options, ExitStatus> ParseCommandLine(int argc, char** argv) {
    // The default is in place before the parse, and --state overwrites it. It may be empty, which
    // StartMachine() refuses.
    Options options{.stateFolder = DefaultStateFolder()};
    CLI::App app("Loads hubScanManager and has it scan.", "hubServiceShell");
    app.footer("Exit status: 0 all scanned and clean, 1 something found, 2 something not scanned, or a usage error.");
    // Exactly one subcommand, so `command` is set whenever the parse succeeds.
    app.require_subcommand(1);

    CLI::App& scan = AddCommand(app, options, "scan", "A manual scan of files and folders", RunScan);
    scan.add_option("PATH", options.operands, "Links are followed here, but not inside a folder")->required();
    scan.add_flag("--incremental", options.incremental,
                  "Of one folder: only what has changed since its last such scan");
    AddCommand(app, options, "memory", "A scan of a process's memory: quarantine or delete ends the process", RunMemory)
        .add_option("PID", options.processId)
        ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()))
        ->required();
    AddCommand(app, options, "processes", "A scan of the files that running processes use: report only", RunProcesses);
    AddCommand(app, options, "access", "A real-time request for each file: prints allowed or blocked", RunAccess)
        .add_option("FILE", options.operands)
        ->required();
    AddCommand(app, options, "buffer", "An AMSI scan of standard input, of up to 32 MiB", RunBuffer);
    CLI::App& boot = AddCommand(app, options, "boot", "A scan of the boot record of a disk image", RunBoot);
    boot.add_option("IMAGE", options.operands, "A regular file")->required()->expected(1)->allow_extra_args(false);
    boot.add_flag("--clean", options.cleanBootRecord,
                  "Rebuilds an infected boot record; --action changes nothing here");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports a request for help as an exception too. app.exit() prints the text and
        // gives 0 for help, hence Clean, while `--threads 17` gives another code, hence
        // Incomplete.
        return app.exit(error) == 0 ? ExitStatus::Clean : ExitStatus::Incomplete;
    }
    // Has to follow the parse, whose callback has set RunScan. The flag exists on `scan` alone, so
    // no other command is replaced.
    if (options.incremental) {
        options.command = RunIncrementalScan;
    }
    if (options.command == RunProcesses) {
        options.action = ActionCode::LogOnly;  // the user has named none of them
    }
    return options;
}

}  // namespace oxel::standin
