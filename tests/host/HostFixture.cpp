/*
 * Turns one run of the host into values a test can compare. Start lays out the stream files and
 * launches the process, Finish waits for it and collects its exit status and output, and Run does
 * both in turn. HostRun then parses the collected JSON lines on demand, into sorted events or the
 * closing summary.
 */
#include "HostFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

std::vector<Json::Value> ParseLines(const std::string& output) {
    std::vector<Json::Value> events;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Each line must be a JSON document of its own; jsoncpp's operator>> throws on one that
        // does not parse.
        std::istringstream(line) >> events.emplace_back();
    }
    return events;
}

/// Where the system's separator is not "/", it cannot be part of a name either.
std::string Slashed(std::string path) {
    std::ranges::replace(path, static_cast<char>(fs::path::preferred_separator), '/');
    return path;
}

std::string Join(const Json::Value& event, const Strings& members) {
    std::string text;
    for (const std::string& member : members) {
        const std::string value = event[member].asString();
        // The first member is told by its address, and asString also renders numbers: a summary of
        // 30, 0 and 0 becomes "30 | 0 | 0".
        text += (&member == &members.front() ? "" : " | ") + (member == "path" ? Slashed(value) : value);
    }
    return text;
}

}  // namespace

Strings HostRun::Events(const std::string& kind, const Strings& members) const {
    Strings found;
    for (const Json::Value& event : ParseLines(output)) {
        if (event["event"] == kind) {
            found.push_back(Join(event, members));
        }
    }
    // Makes the result independent of the order in which the host reported; duplicates stay.
    std::ranges::sort(found);
    return found;
}

std::string HostRun::Summary() const {
    const std::vector<Json::Value> events = ParseLines(output);
    const bool summed = !events.empty() && events.back()["event"] == "summary";
    // Without a summary the whole output is returned, so that a failed comparison shows what the
    // host said instead.
    return summed ? Join(events.back(), {"scanned", "detected", "errors"}) : "no summary: " + output + errorOutput;
}

void HostFixture::Write(const fs::path& file, std::string_view content) const {
    fs::create_directories((Root() / file).parent_path());
    std::ofstream(Root() / file, std::ios::binary) << content;
}

std::string HostFixture::Read(const fs::path& file) const {
    std::ostringstream content;
    // A missing or empty file inserts nothing, so both read as an empty string.
    content << std::ifstream(Root() / file, std::ios::binary).rdbuf();
    return content.str();
}

std::string HostFixture::ReadText(const fs::path& file) const {
    std::ostringstream content;
    content << std::ifstream(Root() / file).rdbuf();
    return content.str();
}

bool HostFixture::Exists(const fs::path& file) const {
    // symlink_status does not follow links, so a link whose target is gone still exists here.
    return fs::exists(fs::symlink_status(Root() / file));
}

std::string HostFixture::Shown(std::string path) {
    std::ranges::replace(path, '/', static_cast<char>(fs::path::preferred_separator));
    return path;
}

HostRun HostFixture::Run(const Strings& arguments, std::string_view input) const {
    HostProcess host = Start(arguments, input);
    return Finish(host);
}

HostProcess HostFixture::Start(const Strings& arguments, std::string_view input) const {
    Write("stdin", input);
    // The host's stdout is opened on Linux without being created or truncated, so this both
    // provides the file and clears an earlier run's lines.
    Write("stdout", "");
    return {arguments, Root(), Root() / "state"};
}

HostRun HostFixture::Finish(HostProcess& host) const {
    // Waiting comes first, since the stream files are complete only once the host has ended.
    const int status = host.Wait();
    HostRun run{status, ReadText("stdout"), ReadText("stderr")};
    // A sanitizer's exit status would pass for "something found".
    EXPECT_EQ(run.errorOutput.find("Sanitizer"), std::string::npos) << run.errorOutput;
    return run;
}

}  // namespace oxel::test
