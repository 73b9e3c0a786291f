#include "handlers/census/SnakeFeedback.h"

#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "callbacks/EngineContext.h"
#include "handlers/census/SkyqPattern.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {
namespace {

/// Sends the query with room for `capacity` characters, and leaves in it what the sibling says that it needs.
Status AskForSigner(const PluginInterfaceClass& systemInfo, const WString& path, std::uint32_t& capacity,
                    WString& name) {
    name.assign(capacity, 0);
    const SiSignerRequest request{path.c_str()};
    SiSignerReply reply{.name = name.data(), .capacity = capacity};
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_SIGNER, &request, &reply);
    capacity = reply.capacity;
    name.resize(WStringView(name.c_str()).size());
    return status;
}

}  // namespace

scan::Signer QuerySigner(PluginInterfaceOrganizer* organizer, const WString& path) {
    using enum scan::SignerState;
    constexpr std::uint32_t USUAL_CAPACITY = 256;
    constexpr std::uint32_t MOST_CAPACITY = 0x8000;  // Characters of the longest text that Windows counts.

    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "QuerySigner(): ID_INTERFACE_KIT_SYSINFO is not ready";
        return {QueryFailed};
    }
    std::uint32_t capacity = USUAL_CAPACITY;
    try {
        WString name;
        Status status = AskForSigner(systemInfo, path, capacity, name);
        if (status == OXEL_SI_TOO_SMALL_BUFFER && capacity > MOST_CAPACITY) {
            LOG_ERROR << "QuerySigner(): the signer needs more room than a name has. " << capacity;
            return {QueryFailed};
        }
        if (status == OXEL_SI_TOO_SMALL_BUFFER) {
            status = AskForSigner(systemInfo, path, capacity, name);
        }
        if (Succeeded(status)) {
            return {name.empty() ? Unsigned : Signed, std::move(name)};
        }
        LOG_ERROR << "QuerySigner(): error = . " << status;
    } catch (const std::bad_alloc&) {
        LOG_ERROR << "QuerySigner(): Failed to alloc memory. " << capacity;
    }
    return {QueryFailed};
}

std::uint32_t GetKoraPatternVersion(const PluginInterfaceClass* engine) {
    constexpr std::string_view PATTERN_QUERY_CONTEXT_ID = "00000000-0000-0000-0000-000000000001";

    if (engine == nullptr) {
        LOG_ERROR << "GetKoraPatternVersion(), NULL kora interface";
        return 0;
    }
    if (!engine->IsAcquired()) {
        LOG_ERROR << "GetKoraPatternVersion(), KORA interface is not ready";
        return 0;
    }
    TaskRecord task;
    SetFieldText(task.header.ContextId, PATTERN_QUERY_CONTEXT_ID);
    EngineContext context(engine,
                          {.owner = "SnakeCensusScan::", .openFailureText = "failed to init kora, Error code: "});
    if (Failed(context.Open({.request = &task}))) {
        return 0;
    }
    const std::optional<WString> pattern = FindSkyqOthPattern();
    if (!pattern) {
        LOG_ERROR << "can't find kora oth pattern";
        return 0;
    }
    const KoraPatternInfoRequest request{pattern->c_str(), context.Handle()};
    std::uint32_t version = 0;
    std::ignore = engine->CallFunc(CMD_KORA_ENG_GET_PATTERN_INFO, &request, &version);
    return version;
}

void SendFeedback(PluginInterfaceOrganizer* organizer, scan::CSnakeBlob& blob, const scan::CensusFindings& findings) {
    const PluginInterfaceClass actionManager(organizer, ID_INTERFACE_ACTION_MANAGER);
    if (!actionManager.IsAcquired()) {
        LOG_ERROR << "action manager interface is not ready";
        return;
    }
    std::vector<std::byte> bytes;
    try {
        blob.AddItem(findings);
        bytes.resize(blob.GetSize());
    } catch (const std::bad_alloc&) {
        LOG_ERROR << "failed to allocate feedback blob memory for " << blob.GetSize() << " bytes.";
        return;
    }
    if (blob.Serialize(bytes)) {
        const KoraFeedbackRequest request{.schema = blob.GetType(),
                                          .blob = bytes.data(),
                                          .blobSize = bytes.size(),
                                          .blobName = blob.GetId(),
                                          .filePath = blob.FilePath().c_str()};
        std::ignore = actionManager.CallFunc(NOTIFY_ID_DO_FEEDBACK, &request);
    }
}

}  // namespace oxel
