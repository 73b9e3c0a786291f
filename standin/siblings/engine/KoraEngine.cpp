/*
 * Turns command numbers with untyped arguments into scans of files, buffers, process memory and
 * boot sectors. A caller first opens a context, registers callbacks in it, and hands its handle in
 * with each scan. File, buffer and memory scans wrap the context in an EngineScan, match the
 * rules, and let Conclude turn the verdict into a status; a boot sector goes straight to the
 * rules. Closing a context deletes it, so no scan may still be using it.
 */
#include "standin/siblings/engine/KoraEngine.h"

#include <memory>

#include "platform/FixedText.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"
#include "standin/siblings/engine/FileContent.h"
#include "standin/siblings/engine/ProcessMemory.h"

namespace oxel::standin {
namespace {

// The handle is the address of a ScanContext that OpenContext released, so it must come from there
// and not have been closed yet.
ScanContext* ContextOf(KoraContext handle) {
    return reinterpret_cast<ScanContext*>(handle);
}

// The member pointer picks the context's field, and its type also fixes the registration layout
// that the input is read as. Registering again replaces the earlier function.
template <typename Callback>
Status Register(Callback ScanContext::*slot, const void* in) {
    const auto& registration = *static_cast<const KoraCallbackRegistration<Callback>*>(in);
    if (registration.context == 0) {
        return OXEL_KORA_PARAM_ERR;
    }
    ContextOf(registration.context)->*slot = registration.function;
    return OXEL_SUCCESS;
}

Status DescribeDetection(const KoraDetectionPropertiesRequest& request, KoraDetectionProperties& properties) {
    SetFieldText(properties.typeName, TEXT("Virus"));
    SetFieldText(properties.detectionName, ViewOrEmpty(request.detectionName));
    properties.count = 0;
    return OXEL_SUCCESS;
}

}  // namespace

// The command alone decides what the two pointers are cast to, so they must point to the
// structures of that command.
Status KoraEngine::CallFunc(CommandId command, void* in, void* out) {
    switch (command) {
        case CMD_KORA_ENG_INITIALIZE_CONTEXT:
            return OpenContext(*static_cast<KoraContextOptions*>(in), *static_cast<KoraContextReply*>(out));
        case CMD_KORA_ENG_DEINITIALIZE_CONTEXT:
            // Takes back the ownership that OpenContext gave away, and deletes the context at
            // once.
            std::unique_ptr<ScanContext>(ContextOf(*static_cast<KoraContext*>(in))).reset();
            return OXEL_SUCCESS;
        case CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK:
            return Register(&ScanContext::processFile, in);
        case CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK:
            return Register(&ScanContext::preExtract, in);
        case CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK:
            return Register(&ScanContext::postExtract, in);
        case CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK:
            return Register(&ScanContext::advFileInfo, in);
        case CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK:
        case CMD_KORA_ENG_SET_FEEDBACK_CALLBACK:
            return OXEL_SUCCESS;  // this engine opens no documents and wants no samples, so it has no call to make
        case CMD_KORA_ENG_SCAN_FILE:
            return ScanFile(*static_cast<KoraScanFileRequest*>(in), *static_cast<KoraScanResult*>(out));
        case CMD_KORA_ENG_SCAN_MEMORY:
            return *static_cast<Status*>(out) = ScanMemory(*static_cast<KoraMemoryScanRequest*>(in));
        case CMD_KORA_ENG_SCAN_BUFFER:
            return ScanBuffer(*static_cast<KoraBufferScanRequest*>(in), *static_cast<KoraBufferScanReply*>(out));
        case CMD_KORA_ENG_SCAN_BOOT_SECTOR:
            return ScanBootSector(*static_cast<KoraBootScanRequest*>(in), *static_cast<Status*>(out));
        case CMD_KORA_ENG_STOP_SCAN:
            m_stops.Add(ViewOrEmpty(static_cast<KoraStopScanRequest*>(in)->trackingId));
            return OXEL_SUCCESS;
        case CMD_KORA_ENG_GET_DETECTION_PROPERTIES:
            return DescribeDetection(*static_cast<KoraDetectionPropertiesRequest*>(in),
                                     *static_cast<KoraDetectionProperties*>(out));
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

Status KoraEngine::OpenContext(const KoraContextOptions& options, KoraContextReply& reply) const {
    auto context = std::make_unique<ScanContext>(ScanContext{.stops = m_stops, .stopsAtOpening = m_stops.Count()});
    SetFieldText(context->trackingId, ViewOrEmpty(options.trackingId));
    // From here on the handle is the only owner. Releasing comes last, so that an exception before
    // it still frees the context.
    reply.context = reinterpret_cast<KoraContext>(context.release());
    return reply.status = OXEL_SUCCESS;
}

Status KoraEngine::ScanMemory(const KoraMemoryScanRequest& request) const {
    if (request.context == 0 || request.imagePath == nullptr) {
        return OXEL_KORA_PARAM_ERR;
    }
    EngineScan scan(*ContextOf(request.context), request.callbackData, request.imagePath);
    // The callback refers to the scan, which therefore has to be declared first and outlive the
    // memory.
    ProcessMemory memory(request.processId, [&] { return scan.StopRequested(); });
    const Match match = m_rules.Scan(memory);
    // Blocks are read during matching, so the fault is complete only now. It is passed on even
    // beside a matching rule, but a match that did not complete outranks it.
    return scan.Conclude({match.rule, match.completed ? memory.GetFault() : Fault::MatchFailed});
}

Verdict KoraEngine::LatestBufferVerdict() const {
    const std::lock_guard lock(m_bufferVerdictMutex);
    return m_bufferVerdict;
}

Status KoraEngine::ScanBuffer(const KoraBufferScanRequest& request, KoraBufferScanReply& reply) {
    if (request.context == 0 || request.buffer == nullptr) {
        return reply.status = OXEL_KORA_PARAM_ERR;
    }
    EngineScan scan(*ContextOf(request.context), request.callbackData, TEXT("buffer"));
    const Verdict verdict = ContentScan(m_rules, scan).Run({request.buffer, request.size}, "buffer");
    const Status status = scan.Conclude(verdict);

    // Locked only after the scan, so that buffers can be scanned side by side; the last to get
    // here leaves its verdict.
    const std::lock_guard lock(m_bufferVerdictMutex);
    m_bufferVerdict = {scan.LatestDetection(), verdict.fault};
    // The module drops the detection of a scan that failed, so a damaged member must not hide an infected one.
    return reply.status = scan.LatestDetection().empty() ? status : OXEL_KORA_VIRUS_FOUND;
}

Status KoraEngine::ScanBootSector(const KoraBootScanRequest& request, Status& verdict) const {
    if (request.context == 0 || request.sector == nullptr || request.result == nullptr) {
        return verdict = OXEL_KORA_PARAM_ERR;
    }
    // The context is only checked, not used: no callback is called and no archive is opened for a
    // sector.
    const Match match = m_rules.Scan({request.sector, request.sectorSize});
    // A rule that was found counts even if matching did not complete. Without one, completion
    // tells a sector with no match from a failed attempt.
    if (match.rule.empty()) {
        return verdict = Describe(match.completed ? Fault::None : Fault::MatchFailed).status;
    }
    SetFieldText(request.result->detectionName, portable::ToUtf16(match.rule));
    return verdict = OXEL_KORA_VIRUS_FOUND;
}

Status KoraEngine::ScanFile(const KoraScanFileRequest& request, KoraScanResult& result) {
    if (request.context == 0 || request.path == nullptr) {
        return result.status = OXEL_KORA_PARAM_ERR;
    }
    EngineScan scan(*ContextOf(request.context), request.callbackData, request.path);
    const std::optional<std::filesystem::path> path = portable::ToHostPath(request.path);
    if (!path) {
        return result.status = scan.Conclude({.fault = Fault::CannotOpen});
    }

    OfferedBuffer buffer;
    if (request.buffer != nullptr) {
        buffer.space = {request.buffer, request.bufferSize};
        // With the flag, FileContent on Windows may use the buffer unread if the file last changed
        // before the start time: for a start time of 1000, a change at 999 allows it, one at 1000
        // does not. Zero rules this out for any file changed since 1970.
        buffer.filledSince = request.flags.Has(KoraScanFlag::BufferHoldsFile) ? m_startTime : 0;
    }
    // Declared outside the block, as it is needed after the content is gone. The block ends a
    // mapping of the file before the scan is concluded.
    Verdict verdict;
    {
        const FileContent content(*path, buffer, request.maxScanSize);
        result.fileSize = content.Bytes().size();
        if (content.GetFault() == Fault::None) {
            verdict = ContentScan(m_rules, scan).Run(content.Bytes(), portable::NarrowText(*path));
        }
        // Asked again because a fault can also arise while the bytes are being scanned. It
        // replaces the fault of the verdict but leaves the rule.
        if (content.GetFault() != Fault::None) {
            verdict.fault = content.GetFault();
        }
        // The latest detection counts too, as the verdict may end without a rule after one was
        // reported. The identity noted is that of the file loaded, not of whatever the path leads
        // to by now.
        if (!verdict.rule.empty() || !scan.LatestDetection().empty()) {
            m_infected.Note(*path, content.Identity());
        }
    }
    return result.status = scan.Conclude(verdict);
}

}  // namespace oxel::standin
