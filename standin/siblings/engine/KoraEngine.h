// The virus-scan engine: matches YARA rules, a rule's name being the detection's, and looks inside archives.
// It only detects. It cleans nothing, makes no backups and tells no file types apart.
#pragma once

#include <ctime>
#include <mutex>

#include "standin/siblings/Sibling.h"
#include "standin/siblings/engine/EngineScan.h"
#include "standin/siblings/engine/InfectedFiles.h"

namespace oxel::standin {

class KoraEngine final : public Sibling {
public:
    explicit KoraEngine(Rules rules) : m_rules(std::move(rules)) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

    [[nodiscard]] const Rules& LoadedRules() const { return m_rules; }
    [[nodiscard]] const InfectedFiles& Infected() const { return m_infected; }
    /// What the latest scan of a buffer came to. The module tells a buffer's requester no more than yes or no.
    [[nodiscard]] Verdict LatestBufferVerdict() const;

private:
    Status OpenContext(const KoraContextOptions& options, KoraContextReply& reply) const;
    Status ScanFile(const KoraScanFileRequest& request, KoraScanResult& result);
    Status ScanMemory(const KoraMemoryScanRequest& request) const;
    Status ScanBuffer(const KoraBufferScanRequest& request, KoraBufferScanReply& reply);
    Status ScanBootSector(const KoraBootScanRequest& request, Status& verdict) const;

    const Rules m_rules;
    StopRequests m_stops;
    InfectedFiles m_infected;
    mutable std::mutex m_bufferVerdictMutex;
    Verdict m_bufferVerdict;
    /// Before any read that a caller makes for the engine, allowing for the coarseness of file times.
    const std::time_t m_startTime = std::time(nullptr) - 2;
};

}  // namespace oxel::standin
