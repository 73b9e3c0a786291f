/*
 * Turns the events of one object's scan into calls of the module's callbacks, and their answers
 * into decisions. ContentScan drives it from below: it enters a layer, hands over each member once
 * that member's own content has been scanned, and leaves the layer. Conclude comes last and
 * reports the object itself unless a member has already settled its fate. Stop commands reach it
 * from outside through a shared, numbered register.
 */
#include "standin/siblings/engine/EngineScan.h"

#include <vector>

#include "platform/FixedText.h"
#include "standin/portable/Text.h"

namespace oxel::standin {

// OnMember fills layerNames by depth without a bound check, relying on the scan never handing it a
// longer path.
static_assert(MAX_ARCHIVE_LAYERS <= KORA_MAX_LAYERS);

void StopRequests::Add(std::string_view trackingId) {
    const std::lock_guard lock(m_mutex);
    m_latest[std::string(trackingId)] = ++m_count;
}

bool StopRequests::HasAfter(std::uint64_t count, std::string_view trackingId) const {
    // Asked before each expanded piece, so the usual case of no new stop takes no lock. A context
    // opened at count 3 is stopped by number 4 for its id; one opened at 4 is not.
    if (m_count == count) {
        return false;
    }
    const std::lock_guard lock(m_mutex);
    const auto latest = m_latest.find(trackingId);
    return latest != m_latest.end() && latest->second > count;
}

Status EngineScan::Conclude(Verdict verdict) {
    // The module's "break" ends this object only; passed on as a status it would stop the whole task.
    if (m_settled) {
        return OXEL_KORA_VIRUS_FOUND;
    }
    std::ignore = Report({.m_pwszFileName = m_objectName}, verdict);
    const bool detected = !m_latestDetection.empty();
    // A fault outranks a detection: a match in one member and a password on another give the
    // password status.
    return detected && verdict.fault == Fault::None ? OXEL_KORA_VIRUS_FOUND : Describe(verdict.fault).status;
}

bool EngineScan::StopRequested() {
    return m_context.stops.HasAfter(m_context.stopsAtOpening, FieldText(m_context.trackingId));
}

bool EngineScan::EnterLayer() {
    if (m_context.preExtract != nullptr &&
        m_context.preExtract(Handle(), nullptr, nullptr, m_callbackData) != KORA_OK) {
        return false;
    }
    KORAFI_LAYER_BGN layer;
    SendFileInfo(layer.header);
    const KoraExtractInfo info;
    KORAFI_BGNEXTRACT extraction{.info = &info};
    SendFileInfo(extraction.header);
    return true;
}

void EngineScan::LeaveLayer() {
    KORAFI_HEADER end{.id = AFI_LAYER_END_ID};
    SendFileInfo(end);
}

bool EngineScan::OnMember(std::span<const std::string> path, Verdict verdict) {
    if (verdict.fault != Fault::None && StopRequested()) {
        verdict.fault = Fault::None;  // Conclude reports the stop, for the whole object
    }
    if (m_context.postExtract != nullptr) {
        KoraResource resource;
        m_context.postExtract(Handle(), &resource, m_callbackData);
    }

    KoraFileControlBlock block{.layer = static_cast<std::int32_t>(path.size())};
    // Sized up front, because layerNames keeps pointers into these strings until Report returns.
    std::vector<WString> names(path.size());
    WString memberPath;
    for (std::size_t index = 0; index < path.size(); ++index) {
        names[index] = portable::ToUtf16(path[index]);
        memberPath.append(index == 0 ? TEXT("") : TEXT("/")).append(names[index]);
        // For a.zip holding b.txt, layer is 2, layerNames[1] is a.zip and the file name
        // a.zip/b.txt.
        if (index + 1 < path.size()) {
            block.layerNames[index + 1] = names[index].c_str();
        }
    }
    block.m_pwszFileName = memberPath.c_str();
    m_settled = Report(block, verdict) == KORA_ERR_BREAK;
    return !m_settled;
}

std::int32_t EngineScan::Report(KoraFileControlBlock block, Verdict verdict) {
    const WString name = portable::ToUtf16(verdict.rule);
    const KoraVirusInfo virus{.name = name.c_str()};
    block.layerNames[0] = m_objectName;
    block.callbackData = m_callbackData;
    block.m_iStatus = static_cast<std::int32_t>(verdict.fault);
    if (!name.empty()) {
        m_latestDetection = verdict.rule;
        // Replaces the fault code, so a member with both is reported as detected.
        block.m_iStatus = KORA_DETECTED;
        block.virusInfo = &virus;
    }
    KoraAction action = KORA_ACTION_PASS;
    return m_context.processFile != nullptr ? m_context.processFile(Handle(), &block, KoraCallbackId::Scan, &action)
                                            : KORA_OK;
}

void EngineScan::SendFileInfo(KORAFI_HEADER& record) {
    if (m_context.advFileInfo != nullptr) {
        m_context.advFileInfo(m_fileInfoContext ? &*m_fileInfoContext : &m_fileInfoContext.emplace(), &record,
                              m_callbackData);
    }
}

}  // namespace oxel::standin
