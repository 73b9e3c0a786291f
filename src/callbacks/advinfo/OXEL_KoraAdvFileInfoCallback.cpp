/*
 * Walks a chain of engine records, finds the first one that it handles and gives that handler's
 * answer for the whole chain. Layer, extraction and password records update the layer table of the
 * callback data, if it has one. Source and parent process queries are answered by writing into the
 * engine's record, partly with pointers to data that the callback data holds. A handler tests the
 * record's length before it relies on the later fields, and a refused record still ends the walk.
 */
#include "callbacks/advinfo/OXEL_KoraAdvFileInfoCallback.h"

#include <optional>
#include <string>
#include <string_view>

#include "callbacks/CallbackGuard.h"
#include "callbacks/KoraCallbackData.h"
#include "callbacks/advinfo/ArchiveLayers.h"
#include "callbacks/suspicious/SuspiciousTriggers.h"
#include "platform/Log.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// Every record begins with its header, whose id says which record it is.
template <typename Record>
Record& As(KORAFI_HEADER& header) {
    // The cast checks neither id nor length. The id must have been matched before, and the length
    // must be tested before a field past the header is used.
    return reinterpret_cast<Record&>(header);
}

AfiAnswer HandleParentProcInfo(KORAFI_LM_PARENT_PROC_INFO& record, const KoraCallbackData& data) {
    const KoraxParentProcessInfo* parent = data.parentProcess;
    if (parent == nullptr || !parent->valid) {
        return AFI_NOT_ANSWERED;
    }
    LOG_TRACE << "[korax] parent image path = " << parent->imagePath << ", wszCommandLine = " << parent->commandLine
              << ", sha1 = " << HexOf(parent->sha1) << ", case_sensitivity = " << parent->caseSensitive;
    if (record.header.version == 0 || !IsWhole(record)) {
        LOG_WARNING << "invalid KORAFI_LM_PARENT_PROC_INFO structure";
        return AFI_NOT_ANSWERED;
    }
    record.case_sensitivity = parent->caseSensitive ? 1 : 0;
    record.imagePath = parent->imagePath;
    // The engine gets a pointer into the parent's own data, not a copy, so that data has to stay
    // alive and unchanged for as long as the engine reads the answer.
    record.sha1 = parent->sha1.data();
    record.commandLine = parent->commandLine;
    return AFI_ANSWERED;
}

AfiAnswer HandleSourceQuery(KORAFI_SOURCE_QUERY& record, KoraCallbackData& data) {
    const KoraxSourceQuery* source = data.m_pKoraxSourceQuery;
    if (source == nullptr) {
        LOG_TRACE << "callbackdata m_pKoraxSourceQuery is NULL!";
        return AFI_NOT_ANSWERED;
    }
    // The length is tested twice, because a shorter record may have room for the two source fields
    // alone. Those are then filled in, although the answer remains AFI_NOT_ANSWERED until the
    // whole record fits.
    if (record.header.payloadSize < KORAFI_SOURCE_QUERY::SOURCE_PAYLOAD) {
        LOG_WARNING << "AFI Source query KORAFIH_EXIST_MEMBER desired_access failed!";
        return AFI_NOT_ANSWERED;  // Not even the source fits in it.
    }
    record.source_type = source->source_type;
    record.source_subtype = source->source_subtype;
    LOG_TRACE << "source_type = " << source->source_type << ", source_subtype = " << source->source_subtype;
    if (!IsWhole(record)) {
        LOG_WARNING << "AFI Source query KORAFIH_EXIST_MEMBER desired_access failed!";
        return AFI_NOT_ANSWERED;
    }

    record.desired_access = nullptr;
    // The access is handed over by address, so its value is kept in the callback data; a local
    // variable would be gone by the time the engine looks. For source_type 0 the pointer stays
    // null.
    if (source->source_type != 0) {
        data.sourceQueryAnswer = {.desired_access = source->ulDesiredAccess};
        record.desired_access = &data.sourceQueryAnswer;
        LOG_TRACE << "desired_access = " << source->ulDesiredAccess;
    }
    record.defer_scan = source->defer_scan;
    LOG_TRACE << "defer_scan = " << source->defer_scan;
    return AFI_ANSWERED;
}

AfiAnswer HandleRationalScan(const KORAFI_RATIONAL_SCAN& record) {
    if (!IsWhole(record)) {
        LOG_WARNING << "invalid KORAFI_RATIONAL_SCAN structure";
        return AFI_ANSWERED;  // As for a missing record: the result is only logged.
    }
    LOG_TRACE << "pAfiKoraRationalScanInfo->rs_res = " << record.rs_res;
    return AFI_ANSWERED;
}

/// Only a manual scan keeps a layer table.
AfiAnswer UpdateLayers(const KoraCallbackData& data, auto update) {
    if (data.layerTable == nullptr) {
        return AFI_NOT_ANSWERED;
    }
    update(*data.layerTable);
    return AFI_ANSWERED;
}

/// Refuses a record that is too short to hold what `update` reads of it.
template <typename Record>
AfiAnswer UpdateLayers(const KoraCallbackData& data, const Record& record, std::string_view name, auto update) {
    // The length matters only if there is a table to update. Without one, even a short record
    // passes on to the other overload, which answers AFI_NOT_ANSWERED without calling `update`.
    if (data.layerTable != nullptr && !IsWhole(record)) {
        LOG_WARNING << "invalid " << name << " structure";
        return AFI_NOT_ANSWERED;
    }
    return UpdateLayers(data, update);
}

AfiAnswer BeginLayer(const KORAFI_LAYER_BGN& record, const KoraCallbackData& data) {
    if (data.layerTable == nullptr) {
        return AFI_NOT_ANSWERED;
    }
    if (!IsWhole(record)) {
        LOG_WARNING << "invalid KORAFI_LAYER_BGN structure";
        // Still a layer, of no known type, so that the count agrees with the end that follows.
        HandleLayerBegin(KORAFI_LAYER_BGN{.fileType = KORA_FILE_TYPE_UNKNOWN, .fileSubtype = KORA_FILE_TYPE_UNKNOWN},
                         *data.layerTable);
        return AFI_NOT_ANSWERED;
    }
    HandleLayerBegin(record, *data.layerTable);
    return AFI_ANSWERED;
}

/// Nothing for a record that is of no interest here.
std::optional<AfiAnswer> Handle(KoraAfiContext& engine, KORAFI_HEADER& record, KoraCallbackData& data) {
    switch (record.id) {
        case AFI_LAYER_BGN_ID:
            LOG_TRACE << "AFI callback id = AFI_LAYER_BGN_ID";
            // Counted before BeginLayer looks at the table or the record, so the decrement at the
            // layer's end matches it even in a scan without a table or after a record that was
            // refused.
            ++engine.layerDepth;
            return BeginLayer(As<KORAFI_LAYER_BGN>(record), data);
        case AFI_LAYER_END_ID:
            LOG_TRACE << "AFI callback id = AFI_LAYER_END_ID";
            --engine.layerDepth;
            // The end reads nothing from its record, so there is no length to test.
            return UpdateLayers(data, HandleLayerEnd);
        case AFI_BGNEXTRACT_ID:
            LOG_TRACE << "AFI callback id = AFI_BGNEXTRACT_ID";
            return UpdateLayers(data, As<KORAFI_BGNEXTRACT>(record), "KORAFI_BGNEXTRACT",
                                [&](auto& layers) { HandleExtractionBegin(As<KORAFI_BGNEXTRACT>(record), layers); });
        case AFI_PW_PROTECT_ID:
            LOG_TRACE << "AFI callback id = AFI_PW_PROTECT_ID";
            return UpdateLayers(data, As<KORAFI_PW_PROTECT>(record), "KORAFI_PW_PROTECT",
                                [&](auto& layers) { HandlePasswordProtected(As<KORAFI_PW_PROTECT>(record), layers); });
        case AFI_SOURCE_QUERY_ID:
            LOG_TRACE << "[korax] AFI callback id = AFI_SOURCE_QUERY_ID";
            return HandleSourceQuery(As<KORAFI_SOURCE_QUERY>(record), data);
        case AFI_LM_PARENT_PROC_INFO_ID:
            LOG_TRACE << "[korax] AFI callback id = AFI_LM_PARENT_PROC_INFO_ID";
            return HandleParentProcInfo(As<KORAFI_LM_PARENT_PROC_INFO>(record), data);
        case AFI_RATIONAL_SCAN_ID:
            LOG_TRACE << "AFI callback id = AFI_RATIONAL_SCAN_ID";
            return HandleRationalScan(As<KORAFI_RATIONAL_SCAN>(record));
        case AFI_COORDINATION_CTX_ID:
            LOG_TRACE << "[Suspicious][TS] AFI callback id = AFI_COORDINATION_CTX_ID";
            return HandleKoraxSuspicious(engine, As<KORAFI_COORDINATION_CTX>(record), data);
        default:
            // An empty result sends AnswerChain on to the next record, whereas AFI_NOT_ANSWERED
            // would end the walk.
            return std::nullopt;
    }
}

AfiAnswer AnswerChain(KoraAfiContext& engine, KORAFI_HEADER& first, KoraCallbackData& data) {
    // Take a chain of a record with a bad status, one whose id is in range but has no case, a
    // layer end and a source query. The first is logged, the second passed over in silence, the
    // layer end answered, and the source query is not looked at.
    for (KORAFI_HEADER* record = &first; record != nullptr; record = record->next) {
        if (record->status != AFI_STATUS_VALID) {
            LOG_WARNING << "[korax] unknown error";
        } else if (record->id < AFI_FIRST_ID || record->id > AFI_LAST_ID) {
            LOG_WARNING << "[korax] unknown event";
        } else if (const std::optional<AfiAnswer> answer = Handle(engine, *record, data)) {
            return *answer;
        }
    }
    return AFI_NOT_ANSWERED;
}

}  // namespace

std::uint32_t AdvFileInfoCallback(KoraAfiContext* engine, KORAFI_HEADER* first, KoraCallbackData* data) {
    // The lambda below turns all three pointers into references, so they must be tested before it
    // runs.
    if (engine == nullptr || first == nullptr || data == nullptr) {
        LOG_TRACE << "invalid pointer";
        return AFI_NOT_ANSWERED;
    }
    return GuardCallback("AdvFileInfoCallback", AFI_NOT_ANSWERED, [&] { return AnswerChain(*engine, *first, *data); });
}

}  // namespace oxel
