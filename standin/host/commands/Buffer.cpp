/*
 * Scans standard input as one AMSI buffer. RunBuffer reads the input and passes it on unless
 * reading failed or a stop was requested; ScanBuffer sends it as a realtime request and combines
 * the module's answer with the engine's details for the report.
 */
#include <system_error>

#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/Streams.h"
#include "standin/host/commands/Commands.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

constexpr const char* INPUT_NAME = "stdin";

void ScanBuffer(Session& session, const std::string& content) {
    ScanData item;
    item.type = ScanType::AmsiBuffer;
    item.amsi = {content.data(), static_cast<std::uint32_t>(content.size())};
    const Status status = session.platform.Realtime().Request(item).status;

    // The module answers with a verdict alone, so the name, or what went wrong, comes from the engine.
    const Verdict details = session.platform.Engine().LatestBufferVerdict();
    Report& report = session.report;
    // Empty input counts as scanned whatever status the request returns.
    const bool scanned = Succeeded(status) || content.empty();
    report.OnObjectDone(scanned);
    // The order matters: a detection is reported before any error, and oversized input is an error
    // even if the request succeeded.
    if (item.status == OXEL_AMSI_DETECTED) {
        report.OnDetection({.location = portable::ToUtf16(INPUT_NAME), .name = portable::ToUtf16(details.rule)});
    } else if (content.size() > MAX_AMSI_BUFFER_SIZE) {
        report.Error(INPUT_NAME, status, Describe(Fault::TooLarge).reason);
    } else if (!scanned) {
        report.Error(INPUT_NAME, status,
                     details.fault != Fault::None ? Describe(details.fault).reason : "not scanned: the request failed");
    }
}

}  // namespace

void RunBuffer(Session& session) {
    session.report.Introduce({.given = INPUT_NAME, .windowsPath = portable::ToUtf16(INPUT_NAME)});
    std::string content;
    // The read error is tested first, so it is the one reported when a stop was requested as well.
    if (const std::error_code error = ReadStandardInput(session.stop, MAX_AMSI_BUFFER_SIZE, content)) {
        session.report.Error(INPUT_NAME, OXEL_ERR_READ_FAILED, "not scanned: " + error.message());
    } else if (session.stop.Requested()) {
        session.report.Error(INPUT_NAME, OXEL_MANUAL_SCAN_STOPPED, "not scanned: stopped");
    } else {
        ScanBuffer(session, content);
    }
}

}  // namespace oxel::standin
