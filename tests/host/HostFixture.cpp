#include "HostFixture.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

std::vector<Json::Value> ParseLines(const std::string& output) {
    std::vector<Json::Value> events;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream(line) >> events.emplace_back();
    }
    return events;
}

std::string Join(const Json::Value& event, const Strings& members) {
    std::string text;
    for (const std::string& member : members) {
        text += (&member == &members.front() ? "" : " | ") + event[member].asString();
    }
    return text;
}

void Redirect(int stream, const char* file, int mode) {
    dup2(open(file, mode | O_CLOEXEC, S_IRUSR | S_IWUSR), stream);
}

}  // namespace

Strings HostRun::Events(const std::string& kind, const Strings& members) const {
    Strings found;
    for (const Json::Value& event : ParseLines(output)) {
        if (event["event"] == kind) {
            found.push_back(Join(event, members));
        }
    }
    std::ranges::sort(found);
    return found;
}

std::string HostRun::Summary() const {
    const std::vector<Json::Value> events = ParseLines(output);
    const bool summed = !events.empty() && events.back()["event"] == "summary";
    return summed ? Join(events.back(), {"scanned", "detected", "errors"}) : "no summary: " + output + errorOutput;
}

HostFixture::HostFixture() {
    std::string pattern = fs::temp_directory_path() / "hub-host-XXXXXX";
    m_root = fs::canonical(mkdtemp(pattern.data()));
}

HostFixture::~HostFixture() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void HostFixture::Write(const fs::path& file, std::string_view content) const {
    fs::create_directories((m_root / file).parent_path());
    std::ofstream(m_root / file, std::ios::binary) << content;
}

std::string HostFixture::Read(const fs::path& file) const {
    std::ostringstream content;
    content << std::ifstream(m_root / file, std::ios::binary).rdbuf();
    return content.str();
}

bool HostFixture::Exists(const fs::path& file) const {
    return fs::exists(fs::symlink_status(m_root / file));
}

HostRun HostFixture::Run(const Strings& arguments, std::string_view input) const {
    return Finish(Start(arguments, input));
}

pid_t HostFixture::Start(const Strings& arguments, std::string_view input) const {
    Write("stdin", input);
    Write("stdout", "");
    Strings command = {fs::read_symlink("/proc/self/exe").replace_filename("hubServiceShell")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);

    const pid_t host = fork();
    if (host == 0 && chdir(m_root.c_str()) == 0) {
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
        Redirect(STDIN_FILENO, "stdin", O_RDONLY);
        Redirect(STDOUT_FILENO, "stdout", O_WRONLY);
        Redirect(STDERR_FILENO, "stderr", O_WRONLY | O_CREAT | O_TRUNC);
        execv(argv.front(), argv.data());
    }
    if (host == 0) {
        _exit(EXIT_FAILURE);
    }
    return host;
}

HostRun HostFixture::Finish(pid_t host) const {
    int status = 0;
    EXPECT_EQ(waitpid(host, &status, 0), host);
    HostRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("stdout"), Read("stderr")};
    // A sanitizer's exit status would pass for "something found".
    EXPECT_EQ(run.errorOutput.find("Sanitizer"), std::string::npos) << run.errorOutput;
    return run;
}

}  // namespace oxel::test
