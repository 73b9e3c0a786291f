// Tells the user what the scans find, as text or as JSON lines, and keeps the count that decides the exit status.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin/host/Options.h"
#include "standin/host/Target.h"
#include "standin/siblings/ScanListener.h"

namespace oxel::standin {

class Report final : public ScanListener {
public:
    struct Tally {
        std::uint64_t scanned = 0;    ///< Objects that were scanned whole, or found infected.
        std::uint64_t unscanned = 0;  ///< Objects that the engine was given and could not finish.
        std::uint64_t detected = 0;
        std::uint64_t errors = 0;
    };

    explicit Report(bool json);

    void OnObjectDone(bool scanned) override;
    void OnDetection(const Detection& detection) override;
    void OnFailure(const Failure& failure) override;
    void OnProgress(const ScanProgress& progress) override;

    /// From now on, paths in the target are shown the way the user wrote it.
    void Introduce(const Target& target);
    /// The name is shown as it is given.
    void Error(const std::string& name, Status status, const std::string& reason);
    void Access(const std::string& name, bool blocked);
    /// For a command's only object, whose verdict may come after its scan. Without one the summary has an error.
    void AwaitVerdict(const std::string& name, Status otherwise);
    ExitStatus Summarize();

    [[nodiscard]] Tally Counts() const;
    /// The objects that the latest manual scan has handed to the engine, by the module's own count.
    [[nodiscard]] std::uint64_t ProgressCount() const { return m_progressCount; }

    /// The files and folders that a detection or a failure was about.
    [[nodiscard]] std::set<std::filesystem::path> Unresolved() const;
    [[nodiscard]] bool IsUnresolved(const std::filesystem::path& path) const;

    /// A Windows path the way the user knows it.
    [[nodiscard]] std::string ShownName(WStringView location) const;

private:
    struct Awaited {
        std::string name;
        Status otherwise{};
    };

    // All of these need m_mutex.
    [[nodiscard]] std::string NameOf(WStringView location) const;
    void NoteUnresolved(WStringView location);
    void PrintError(const std::string& name, const std::string& member, Status status, const std::string& reason);
    void Print(const std::string& line, std::FILE* stream = stdout);

    const bool m_json;
    const bool m_showsProgress;
    std::atomic<std::uint64_t> m_scanned = 0;
    std::atomic<std::uint64_t> m_unscanned = 0;
    std::atomic<std::uint64_t> m_progressCount = 0;

    mutable std::mutex m_mutex;
    std::uint64_t m_detected = 0;
    std::uint64_t m_errors = 0;
    std::vector<Target> m_targets;
    std::set<std::filesystem::path> m_unresolved;
    std::optional<Awaited> m_awaited;
    std::chrono::steady_clock::time_point m_nextProgress;
    bool m_progressShown = false;
};

}  // namespace oxel::standin
