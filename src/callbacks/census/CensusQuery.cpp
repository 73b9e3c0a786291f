#include "callbacks/census/CensusQuery.h"

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"

namespace oxel {

Status QueryCensus(PluginInterfaceOrganizer* organizer, const CensusQueryRequest& request, CensusQueryReply& reply) {
    if (request.path == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const PluginInterfaceClass service(organizer, ID_INTERFACE_QVREP_CS);
    return service.IsAcquired() ? service.CallFunc(CMD_CENSUS_QUERY, &request, &reply) : OXEL_ERR_INTERFACE_MISSING;
}

Status GetCensusThreshold(PluginInterfaceOrganizer* organizer, KoraContext context, CensusThresholdProp& threshold) {
    const PluginInterfaceClass engine(organizer, ID_INTERFACE_KORA_ENGINE);
    if (!engine.IsAcquired()) {
        LOG_ERROR << "kora interface is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }
    const KoraCensusThresholdRequest request{context, &threshold};
    Status unread{};
    const Status status = engine.CallFunc(CMD_KORA_ENG_GET_CENSUS_THRESHOLD, &request, &unread);
    if (Failed(status)) {
        LOG_ERROR << "callfund CMD_KORA_ENG_GET_CENSUS_THRESHOLD error = " << status;
    }
    return status;
}

}  // namespace oxel
