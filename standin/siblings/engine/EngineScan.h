// The engine's side of the conversation with the module's callbacks during the scan of one object.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/WString.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "standin/siblings/engine/ContentScan.h"

namespace oxel::standin {

/// The stop commands so far, numbered. A stop concerns the contexts of its tracking id that were open at the time;
/// kept this way, opening and closing a context takes no lock.
class StopRequests {
public:
    void Add(std::string_view trackingId);
    [[nodiscard]] std::uint64_t Count() const { return m_count; }
    [[nodiscard]] bool HasAfter(std::uint64_t count, std::string_view trackingId) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::uint64_t, std::less<>> m_latest;
    std::atomic<std::uint64_t> m_count = 0;
};

/// What a KoraContext points to. Any callback may be missing.
struct ScanContext {
    const StopRequests& stops;
    std::uint64_t stopsAtOpening = 0;
    char trackingId[GUID_TEXT_SIZE] = {};
    KoraProcessFileCallback processFile = nullptr;
    KoraPreExtractArchCallback preExtract = nullptr;
    KoraPostExtractArchCallback postExtract = nullptr;
    KoraAdvFileInfoCallback advFileInfo = nullptr;
};

class EngineScan final : public MemberObserver {
public:
    EngineScan(const ScanContext& context, KoraCallbackData* callbackData, const WCHAR* objectName)
        : m_context(context), m_callbackData(callbackData), m_objectName(objectName) {}

    /// Reports on the object itself, which comes after its members, and gives the status of the scan.
    Status Conclude(Verdict verdict);

    /// The rule of the latest detection, in the object or in a member; empty when there was none.
    [[nodiscard]] std::string_view LatestDetection() const { return m_latestDetection; }

    bool StopRequested() override;
    bool EnterLayer() override;
    void LeaveLayer() override;
    bool OnMember(std::span<const std::string> path, Verdict verdict) override;

private:
    [[nodiscard]] KoraContext Handle() const { return reinterpret_cast<KoraContext>(&m_context); }
    [[nodiscard]] std::int32_t Report(KoraFileControlBlock block, Verdict verdict);
    void SendFileInfo(KORAFI_HEADER& record);

    const ScanContext& m_context;
    KoraCallbackData* m_callbackData;
    const WCHAR* m_objectName;
    std::optional<KoraAfiContext> m_fileInfoContext;  ///< Made for archives only.
    std::string_view m_latestDetection;
    bool m_settled = false;  ///< A member's detection has decided what happens to the whole object.
};

}  // namespace oxel::standin
