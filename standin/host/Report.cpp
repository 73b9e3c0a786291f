/*
 * Turns scan events into lines of text or JSON, and keeps the counts that decide the exit status.
 * Detections and failures pass through NameOf(), which puts the system's path back into the form
 * the user typed, and end in Print(), which first clears a progress line. The private helpers take
 * no lock: the public methods that call them hold m_mutex. Summarize() comes last, once the events
 * are in.
 */
#include "standin/host/Report.h"

#include <algorithm>
#include <utility>

#include "standin/host/Escape.h"
#include "standin/host/Streams.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

// At most ten progress lines a second, however quickly objects are scanned.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL(100);

// Terminal controls. Without wrapping, a long progress line stays one line, which is all that can be erased.
constexpr const char* ERASE_LINE = "\r\x1b[K";
// A line must end with WRAP_ON, or the user's terminal would stay without wrapping.
constexpr const char* WRAP_OFF = "\x1b[?7l";
constexpr const char* WRAP_ON = "\x1b[?7h";

struct ActionWords {
    const char* json;
    const char* text;
};

// The order of the tests matters. A failed action is reported as such, whatever was asked for;
// then a file-changing action on a process becomes its end, so Quarantine in a process gives
// "terminate" and not "quarantine".
ActionWords WordsFor(const Detection& detection) {
    if (detection.actionFailed) {
        return {"failed", ""};
    }
    if (detection.inProcess && ChangesFile(detection.action)) {
        return {"terminate", " (ended)"};
    }
    switch (detection.action) {
        case ActionCode::Quarantine:
            return {"quarantine", " (quarantined)"};
        case ActionCode::Clean:
            return {"clean", " (cleaned)"};
        case ActionCode::Delete:
            return {"delete", " (deleted)"};
        default:
            return {"report", ""};
    }
}

/// Nothing for a label such as "process 12", which would otherwise pass for a name in the working folder.
std::optional<std::filesystem::path> FileAt(WStringView location) {
    return location.find(TEXT('\\')) != WStringView::npos ? portable::ToHostPath(location) : std::nullopt;
}

// Starts with a comma, so it can only follow another member. The name goes in unescaped and must
// need no quoting.
std::string JsonMember(const char* name, std::string_view text) {
    return std::string(",\"") + name + "\":" + QuoteForJson(text);
}

/// Opens the JSON object of an event that concerns one file.
std::string JsonEvent(const char* event, const std::string& name, const std::string& member = {}) {
    return "{\"event\":" + QuoteForJson(event) + JsonMember("path", name) +
           (member.empty() ? "" : JsonMember("member", member));
}

// Name "a.zip", member "b.exe" and text "X (deleted)" give "a.zip -> b.exe: X (deleted)". The
// whole line is escaped at once, so names from the scanned files cannot control the terminal.
std::string TextLine(const std::string& name, const std::string& member, const std::string& text) {
    return EscapeForTerminal(name + (member.empty() ? "" : " -> " + member) + ": " + text);
}

}  // namespace

// Progress depends on stderr alone, so it is still shown when stdout goes to a file.
Report::Report(bool json) : m_json(json), m_showsProgress(StandardErrorIsTerminal()) {}

void Report::OnObjectDone(bool scanned) {
    // Summarize() adds both counts: an object that was not scanned also shows that the scan came
    // to an outcome.
    ++(scanned ? m_scanned : m_unscanned);
}

void Report::OnDetection(const Detection& detection) {
    const std::lock_guard lock(m_mutex);
    // Counts detections, not files: two in one archive add 2.
    ++m_detected;
    // Noted whatever the action was, so a file that was cleaned or deleted is in the set as well.
    NoteUnresolved(detection.location);
    const std::string name = NameOf(detection.location);
    const std::string member = portable::ToUtf8(detection.member);
    const std::string threat = portable::ToUtf8(detection.name);
    const ActionWords action = WordsFor(detection);
    Print(m_json ? JsonEvent("detection", name, member) + JsonMember("name", threat) +
                       JsonMember("action", action.json) + "}"
                 : TextLine(name, member, threat + action.text));
}

void Report::OnFailure(const Failure& failure) {
    const std::lock_guard lock(m_mutex);
    NoteUnresolved(failure.location);
    PrintError(NameOf(failure.location), portable::ToUtf8(failure.member), failure.status, failure.reason);
}

void Report::OnProgress(const ScanProgress& progress) {
    // Stored ahead of the early return, so the count stays current when no progress is shown.
    m_progressCount = progress.scannedCount;
    if (!m_showsProgress || KindOf(progress.scanState) != NoticeKind::ObjectScanned) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    // Notices within the interval are dropped, not delayed: after a line at 0 ms, one at 60 ms is
    // skipped and the next from 100 ms on is shown.
    if (const auto now = std::chrono::steady_clock::now(); now >= m_nextProgress) {
        m_nextProgress = now + PROGRESS_INTERVAL;
        // Tells Print() that there is an unfinished line to erase, as this one ends without a
        // newline.
        m_progressShown = true;
        std::fprintf(stderr, "%s%s%u scanned, %u detected: %s%s", ERASE_LINE, WRAP_OFF, progress.scannedCount,
                     progress.addedCount, EscapeForTerminal(NameOf(progress.currentObject)).c_str(), WRAP_ON);
    }
}

// Call before the target is scanned, or its events are shown with full paths in place of what the
// user typed.
void Report::Introduce(const Target& target) {
    const std::lock_guard lock(m_mutex);
    m_targets.push_back(target);
}

void Report::Error(const std::string& name, Status status, const std::string& reason) {
    const std::lock_guard lock(m_mutex);
    PrintError(name, {}, status, reason);
}

void Report::Access(const std::string& name, bool blocked) {
    const std::lock_guard lock(m_mutex);
    const char* verdict = blocked ? "blocked" : "allowed";
    Print(m_json ? JsonEvent("access", name) + JsonMember("verdict", verdict) + "}" : TextLine(name, {}, verdict));
}

void Report::AwaitVerdict(const std::string& name, Status otherwise) {
    const std::lock_guard lock(m_mutex);
    // Holds one name: a second call replaces the first.
    m_awaited = {name, otherwise};
}

ExitStatus Report::Summarize() {
    const std::lock_guard lock(m_mutex);
    if (m_awaited && m_scanned + m_unscanned == 0) {
        // PrintError() raises m_errors, so this must come before the counts are turned into text;
        // the summary and the exit status then include it.
        PrintError(m_awaited->name, {}, m_awaited->otherwise, "not scanned: the scan ended without a verdict");
    }
    const std::string scanned = std::to_string(m_scanned);
    const std::string detected = std::to_string(m_detected);
    const std::string errors = std::to_string(m_errors);
    Print(m_json ? R"({"event":"summary","scanned":)" + scanned + R"(,"detected":)" + detected + R"(,"errors":)" +
                       errors + "}"
                 : scanned + " scanned, " + detected + " detected, " + errors + (m_errors == 1 ? " error" : " errors"));
    // A detection outranks errors: 1 detected and 2 errors give Detected, and the errors show only
    // in the summary.
    if (m_detected != 0) {
        return ExitStatus::Detected;
    }
    return m_errors == 0 ? ExitStatus::Clean : ExitStatus::Incomplete;
}

Report::Tally Report::Counts() const {
    const std::lock_guard lock(m_mutex);
    return {m_scanned, m_unscanned, m_detected, m_errors};
}

std::set<std::filesystem::path> Report::Unresolved() const {
    const std::lock_guard lock(m_mutex);
    // A copy, which the caller can go through without the lock while events still arrive.
    return m_unresolved;
}

bool Report::IsUnresolved(const std::filesystem::path& path) const {
    const std::lock_guard lock(m_mutex);
    return m_unresolved.contains(path);
}

// The locked way to NameOf() for callers outside; methods that already hold m_mutex call NameOf()
// itself.
std::string Report::ShownName(WStringView location) const {
    const std::lock_guard lock(m_mutex);
    return NameOf(location);
}

void Report::NoteUnresolved(WStringView location) {
    // A location without a host path, such as a process label, is left out.
    if (const std::optional<std::filesystem::path> path = FileAt(location)) {
        m_unresolved.insert(*path);
    }
}

std::string Report::NameOf(WStringView location) const {
    // An exact match with the latest target needs no path, so it is tried first.
    if (!m_targets.empty() && m_targets.back().windowsPath == location) {
        return m_targets.back().given;  // also for what is known by a label or a drive letter
    }
    const std::optional<std::filesystem::path> path = FileAt(location);
    if (!path) {
        return portable::ToUtf8(location);
    }
    const auto restIn = [&](const Target& target) { return PathBelow(target.path, *path); };
    // Searched from the newest target back, so when one target lies inside another, the one
    // introduced last gives the name.
    const auto latest = std::find_if(m_targets.rbegin(), m_targets.rend(), restIn);
    if (latest == m_targets.rend()) {
        return portable::NarrowText(*path);
    }
    const std::filesystem::path rest = restIn(*latest).value_or(std::filesystem::path());
    // With target "docs" at /home/u/docs, the file /home/u/docs/a/b.txt is shown as
    // "docs/a/b.txt". An empty rest is the target itself, and joining it would add a trailing
    // slash.
    return rest.empty() ? latest->given : portable::NarrowText(portable::FromNarrowText(latest->given) / rest);
}

void Report::PrintError(const std::string& name, const std::string& member, Status status, const std::string& reason) {
    // The one place where errors are counted, so every error that is printed also affects the exit
    // status.
    ++m_errors;
    if (m_json) {
        Print(JsonEvent("error", name, member) + JsonMember("status", StatusText(status)) +
              JsonMember("reason", reason) + "}");
    } else {
        // Only text goes to stderr; a JSON error stays in the same stream as the other events.
        Print(TextLine(name, member, reason + " (" + StatusText(status) + ")"), stderr);
    }
}

void Report::Print(const std::string& line, std::FILE* stream) {
    // The progress line is erased on stderr even when the new line goes to stdout, since both may
    // share a terminal. The exchange resets the flag, so it is erased once.
    if (std::exchange(m_progressShown, false)) {
        std::fputs(ERASE_LINE, stderr);
    }
    std::fprintf(stream, "%s\n", line.c_str());
    // Without the flush, a reader at the other end of a pipe would get lines late, in blocks.
    std::fflush(stream);
}

}  // namespace oxel::standin
