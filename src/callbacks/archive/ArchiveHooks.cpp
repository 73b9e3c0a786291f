/*
 * Stores what the engine tells about an extracted member or an embedded object in the scan's
 * record and its message. Both entry points first run a chain of checks that yields the text of
 * the first complaint, log it and give up with false. A member's type comes from the resource
 * itself if it is known there, and from a query to the engine otherwise.
 */
#include "callbacks/archive/ArchiveHooks.h"

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/report/ResourceReport.h"
#include "platform/Log.h"

namespace oxel {
namespace {

/// The complaint about the first thing that is missing; null when nothing is.
const char* CheckCallbackData(const KoraCallbackData* data) {
    // The order counts: each test relies on the pointer tested before it, and CheckExtraction
    // calls this first because it reaches the engine through m_pParamStartScan.
    if (data == nullptr) {
        return "pCallbackData is NULL";
    }
    if (data->m_pKoraScanParameter == nullptr) {
        return "pCallbackData->m_pKoraScanParameter is NULL";
    }
    return data->m_pParamStartScan == nullptr ? "pCallbackData->m_pParamStartScan is NULL" : nullptr;
}

const char* CheckExtraction(KoraContext context, const KoraResource* resource, const KoraCallbackData* data) {
    if (const char* complaint = CheckCallbackData(data)) {
        return complaint;
    }
    if (context == 0) {
        return "paramScanHandler->pkoContext is NULL";
    }
    if (!IsAcquired(data->m_pParamStartScan->engine)) {
        return "KORA interface is not ready";
    }
    return resource == nullptr ? "invalid pResource" : nullptr;
}

KoraResourceTypeReply TypeOf(const PluginInterfaceClass& engine, KoraContext context, const KoraResource& resource) {
    if (resource.m_pvHandle == nullptr) {
        LOG_WARNING << "pResource->m_pvHandle is null.";
        return {};
    }
    // A type that is already known saves the call into the engine. The reply's engineCode then
    // keeps its default.
    if (resource.fileType != KORA_FILE_TYPE_UNKNOWN) {
        return {.fileType = resource.fileType, .fileSubtype = resource.fileSubtype};
    }

    const KoraResourceTypeRequest request{context, resource.m_pvHandle};
    KoraResourceTypeReply reply;
    const Status status = engine.CallFunc(CMD_KORA_ENG_GET_RESOURCE_TRUE_FILE_TYPE, &request, &reply);
    // Either the call itself or the reply can report the failure, and the call's status is logged
    // in preference. The reply is returned all the same, with whatever the call left in it.
    if (Failed(status) || Failed(reply.status)) {
        LOG_ERROR << "failed to get file type in FILE, error = " << (Failed(status) ? status : reply.status);
    }
    return reply;
}

}  // namespace

bool NoteMemberType(KoraContext context, const KoraResource* resource, KoraCallbackData* data) {
    if (const char* complaint = CheckExtraction(context, resource, data)) {
        LOG_ERROR << complaint;
        return false;
    }
    const KoraResourceTypeReply type = TypeOf(*data->m_pParamStartScan->engine, context, *resource);

    ArchiveMember& member = data->m_pKoraScanParameter->member;
    member.fileType = type.fileType;
    member.fileSubtype = type.fileSubtype;
    member.fileTypeStatus = type.engineCode;
    // Set after a failed query too; fileTypeStatus, taken from the engine's code, goes along with
    // the type.
    data->memberTypeKnown = true;
    return true;
}

bool ReportEmbeddedObject(const KoraOleEmbedInfo* info, KoraCallbackData* data) {
    if (info == nullptr || info->resource == nullptr) {
        LOG_ERROR << (info == nullptr ? "KoraOleEmbedInfo" : "KoraResourceInfo") << " is NULL";
        return false;
    }
    if (const char* complaint = CheckCallbackData(data)) {
        LOG_ERROR << complaint;
        return false;
    }
    // Called for its effect alone, and before the test below, so it happens even in a scan that
    // wants no resource reports.
    std::ignore = RecordMessage(*data->m_pKoraScanParameter);
    if (!WantsResourceReports(*data)) {
        return true;
    }

    if (info->resource->m_pwszName == nullptr) {
        LOG_WARNING << "m_pwszName is NULL";
    }
    // The member's type is that of the embed info, not of its resource. A missing name was only
    // warned about and goes into the report as null.
    ResourceReport::PutToMessage(*data->m_pKoraScanParameter, {.flags = ResourceFlag::OleEmbedded,
                                                               .pwszProcessImagePath = info->resource->containerPath,
                                                               .pwszMemberPath = info->resource->m_pwszName,
                                                               .fileType = info->fileType,
                                                               .fileSubtype = info->fileSubtype});
    return true;
}

}  // namespace oxel
