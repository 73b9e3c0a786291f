#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"
#include "standin/windows/text/Unicode.h"

namespace oxel::standin {
namespace {

constexpr const char* INPUT_NAME = "stdin";
constexpr int STOP_CHECK_INTERVAL_MS = 100;
constexpr std::size_t READ_SIZE = 0x10000;

/// Reads to the end, to a stop, or until there is more than the module takes.
std::error_code ReadInput(const std::stop_token& stop, std::string& content) {
    while (!stop.stop_requested() && content.size() <= MAX_AMSI_BUFFER_SIZE) {
        if (pollfd input{STDIN_FILENO, POLLIN}; poll(&input, 1, STOP_CHECK_INTERVAL_MS) == 0) {
            continue;
        }
        char piece[READ_SIZE];
        const ssize_t count = read(STDIN_FILENO, piece, sizeof piece);
        if (count == 0) {
            break;
        }
        if (count > 0) {
            content.append(piece, count);
        } else if (errno != EINTR && errno != EAGAIN) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

void ScanBuffer(Session& session, const std::string& content) {
    ScanData item;
    item.type = ScanType::AmsiBuffer;
    item.amsi = {content.data(), static_cast<std::uint32_t>(content.size())};
    const Status status = session.platform.Realtime().Request(item).status;

    // The module answers with a verdict alone, so the name, or what went wrong, comes from the engine.
    const Verdict details = session.platform.Engine().LatestBufferVerdict();
    Report& report = session.report;
    const bool scanned = Succeeded(status) || content.empty();
    report.OnObjectDone(scanned);
    if (item.status == OXEL_AMSI_DETECTED) {
        report.OnDetection({.location = ToUtf16(INPUT_NAME), .name = ToUtf16(details.rule)});
    } else if (content.size() > MAX_AMSI_BUFFER_SIZE) {
        report.Error(INPUT_NAME, status, Describe(Fault::TooLarge).reason);
    } else if (!scanned) {
        report.Error(INPUT_NAME, status,
                     details.fault != Fault::None ? Describe(details.fault).reason : "not scanned: the request failed");
    }
}

}  // namespace

void RunBuffer(Session& session) {
    session.report.Introduce({.given = INPUT_NAME, .windowsPath = ToUtf16(INPUT_NAME)});
    std::string content;
    if (const std::error_code error = ReadInput(session.stop, content)) {
        session.report.Error(INPUT_NAME, OXEL_ERR_READ_FAILED, "not scanned: " + error.message());
    } else if (session.stop.stop_requested()) {
        session.report.Error(INPUT_NAME, OXEL_MANUAL_SCAN_STOPPED, "not scanned: stopped");
    } else {
        ScanBuffer(session, content);
    }
}

}  // namespace oxel::standin
