/*
 * Fills a detection record from the engine call that reported a detection or an error.
 * FillDetectionRecord runs the steps in order: it stamps the record, asks the engine about the
 * detection name, then derives from that answer the threat type, the minor types and the
 * system-clean mark, and finally adds the resource, engine versions, file times and access
 * details. The single steps write only to the record passed in, so other callers can combine them.
 * A step whose source is absent or fails leaves its fields as they were, and nothing is returned
 * to the caller.
 */
#include "callbacks/record/Enrichment.h"

#include <algorithm>
#include <new>
#include <optional>
#include <ratio>
#include <string>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/record/RecordTexts.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/Text.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

constexpr WStringView MINOR_TYPE_SYSTEM_CLEAN = TEXT("SystemClean");

struct TypeName {
    WStringView name;
    ThreatType type;
};

// Two names may share a type, as Virus and Test_Virus do. ThreatTypeOf also takes its set of known
// initials from this table, so a new row with a new initial changes the result for unlisted names
// that begin with it.
constexpr TypeName TYPE_NAMES[] = {
    {TEXT("Virus"), ThreatType::Virus},
    {TEXT("Test_Virus"), ThreatType::Virus},
    {TEXT("Spyware"), ThreatType::Spyware},
    {TEXT("Trojan"), ThreatType::Trojan},
    {TEXT("Packer"), ThreatType::Packer},
    {TEXT("Generic"), ThreatType::Generic},
    {TEXT("Joke"), ThreatType::Other},
    {TEXT("Other"), ThreatType::Other},
    {TEXT("MOLTLEVEL1"), ThreatType::MoltLevel1},
    {TEXT("MOLTLEVEL2"), ThreatType::MoltLevel2},
    {TEXT("MOLTLEVEL3"), ThreatType::MoltLevel3},
    {TEXT("MOLTLEVEL4"), ThreatType::MoltLevel4},
    {TYPE_NAME_USER_DEFINED_UDF, ThreatType::UserDefinedUdf},
    {TYPE_NAME_USER_DEFINED_CDF, ThreatType::UserDefinedCdf},
};

/// The initial must be the capital; the rest is compared without regard to case. Nothing for a name that shares only
/// its initial with a known one.
std::optional<ThreatType> ThreatTypeOf(WStringView typeName) {
    bool knownInitial = false;
    for (const auto& [name, type] : TYPE_NAMES) {
        // The case-sensitive test of the initial comes first. "Trojan" and "TROJAN" both give
        // Trojan, but "trojan" matches no initial and ends as Unknown.
        if (typeName.starts_with(name.front())) {
            if (EqualsNoCase(typeName, name)) {
                return type;
            }
            knownInitial = true;
        }
    }
    // "Adware" and an empty name share no initial with the table and give Unknown. "Tool" shares
    // its T with Trojan and gives nothing, which lets the caller keep the type the record already
    // has.
    return knownInitial ? std::nullopt : std::optional(ThreatType::Unknown);
}

// The result has to match the MOLTLEVEL rows of TYPE_NAMES: level 2 becomes "MOLTLEVEL2" and maps
// to MoltLevel2. Level 5 has no row but a known initial, so the record's type would stay.
WString MoltTypeName(std::uint16_t level) {
    const std::string name = "MOLTLEVEL" + std::to_string(level);
    return {name.begin(), name.end()};
}

// The second of two calls with the same command: the first, in GetMoltLevel, passes no buffer and
// learns the count, this one supplies room for that many entries. The request is taken by value,
// so the caller's copy keeps its empty buffer.
std::vector<WString> QueryMinorTypes(const PluginInterfaceClass& engine, KoraDetectionPropertiesRequest request,
                                     std::int32_t count) try {
    // A negative count from the engine is raised to 0; converted to the vector's unsigned size it
    // would ask for an enormous allocation.
    std::vector<KoraDetectionProperty> entries(std::max(count, 0));
    request.capacity = static_cast<std::int32_t>(entries.size());
    request.entries = entries.data();

    std::vector<WString> minorTypes;
    KoraDetectionProperties reply;
    if (Succeeded(engine.CallFunc(CMD_KORA_ENG_GET_DETECTION_PROPERTIES, &request, &reply))) {
        for (const KoraDetectionProperty& entry : entries) {
            minorTypes.emplace_back(FieldText(entry.minorType));
        }
    }
    return minorTypes;
} catch (const std::bad_alloc&) {
    return {};  // The detection matters more than its minor types.
}

void SetResourceType(const KoraCallbackData& data, ResourceBlock& resource) {
    // A handle job sets only its flag and leaves nType untouched. A buffer job sets its flag and
    // then falls through, so it is also described as a file.
    switch (data.m_JobType) {
        case JobType::AlternateStream:
            resource.nType = ResourceType::AlternateStream;
            break;
        case JobType::Process:
            resource.nType = ResourceType::Process;
            resource.pwszProcessImagePath = data.subjectPath;
            break;
        case JobType::Handle:
            resource.flags.Set(ResourceFlag::ScannedByHandle);
            break;
        case JobType::Buffer:
            resource.flags.Set(ResourceFlag::ScannedInMemory);
            [[fallthrough]];
        default:
            resource.nType = ResourceType::File;
            break;
    }
}

}  // namespace

WString DetectionProperties::JoinedMinorTypes() const {
    WString joined;
    for (const WString& minorType : minorTypes) {
        // The separator follows the last entry too: "A" and "B" give "A;B;", and an empty list
        // gives an empty text.
        joined.append(minorType).push_back(TEXT(';'));
    }
    return joined;
}

DetectionProperties GetMoltLevel(const EngineCall& call, const WCHAR* detectionName) {
    DetectionProperties properties{.detectionName = WString(ViewOrEmpty(detectionName))};
    const PluginInterfaceClass* engine = call.Param().engine;
    // Without an acquired engine the given name is still returned, with no type and no minor
    // types.
    if (properties.detectionName.empty() || !IsAcquired(engine)) {
        return properties;
    }

    const KoraDetectionPropertiesRequest request{.context = call.context, .detectionName = detectionName};
    KoraDetectionProperties reply;
    if (Succeeded(engine->CallFunc(CMD_KORA_ENG_GET_DETECTION_PROPERTIES, &request, &reply))) {
        // The engine's spelling of the name replaces the one that was passed in. If the query
        // fails, the passed name stays.
        properties.detectionName = FieldText(reply.detectionName);
        properties.typeName = FieldText(reply.typeName);
        properties.minorTypes = QueryMinorTypes(*engine, request, reply.count);
    }
    // Runs after the query and regardless of its success, so that a nonzero level overrides the
    // engine's type name.
    if (const KoraVirusInfo* virus = call.block.virusInfo; virus != nullptr && virus->moltLevel != 0) {
        properties.typeName = MoltTypeName(virus->moltLevel);
    }
    return properties;
}

void GetVirusTypeName(KoraScanParameter& record, WStringView detectionName, WStringView typeName) {
    SetFieldText(record.threat.wszName, detectionName);
    // When ThreatTypeOf gives nothing, the type is assigned to itself and so kept.
    record.threat.type = ThreatTypeOf(typeName).value_or(record.threat.type);
}

void SetMinorTypeList(KoraScanParameter& record, const DetectionProperties& properties) {
    OXEL_DataHandleWrapper message = RecordMessage(record);
    if (message.IsNull()) {
        LOG_WARNING << "Create data handle which use for store minor type in scanResult fail.";
        return;
    }
    const WString joined = properties.JoinedMinorTypes();
    message.PutWString(MSG_ID_MINOR_TYPES, joined);
    LOG_TRACE << "Set minor type list \"" << joined << "\" into scanResult.handle";
}

void GetSystemCleanName(const EngineCall& call, KoraScanParameter& record, std::span<const WString> minorTypes) {
    ResourceBlock& resource = record.resource;
    // An exact, case-sensitive match against one of the minor types. Without a match the flag is
    // left alone, not cleared.
    if (std::ranges::find(minorTypes, MINOR_TYPE_SYSTEM_CLEAN) != minorTypes.end()) {
        resource.flags.Set(ResourceFlag::SystemClean);
    }
    SetResourceType(call.data, resource);
    resource.flags.Set(ResourceFlag::Cleanable, call.IsCleanable());
    if (call.block.layer > 0) {
        resource.flags.Set(ResourceFlag::Archive);
    }
    if (const RawEvent* access = call.Access()) {
        resource.deviceType = access->deviceType;
        record.eventId = access->eventId;
    }
    // The location, and the process image path from SetResourceType, must be in place before
    // GetUserSidByProcessThreadId below, which stores both in the record's message.
    resource.pwszLocation = call.Path();
    resource.request = &call.Task();
    GetUserSidByProcessThreadId(call.organizer, record, &call.block);
}

void GetFileTime(const EngineCall& call, KoraScanParameter& record, const WCHAR* path) {
    if (path != nullptr) {
        SetFileTimes(call.Param().lfa, record, path, LogLevel::Error);
    }
}

void SetFileTimes(const PluginInterfaceClass* lfa, KoraScanParameter& record, const WCHAR* path,
                  LogLevel failureLevel) {
    CLFAIoObject file(lfa, path, LfaMode::AttributesOnly);
    FILETIME creation{};
    FILETIME lastWrite{};
    if (!file.getFileTime(&creation, nullptr, &lastWrite)) {
        // Read before the log statement, since logging may itself change the thread's last error.
        const DWORD error = GetLastError();
        LOG_AT(failureLevel) << "CLFAIoObject getfiletime failed. Filename = " << path << "GetLastError = " << error;
        return;
    }
    FileTimeToTimeTChecked(creation, record.tFileCreationTime);
    FileTimeToMilliseconds(lastWrite, record.ullFileModificationTimeInMS);
    // Derived from the milliseconds just stored, so both fields describe the same instant; 1500 ms
    // becomes 1 s, the fraction being dropped.
    record.tFileModificationTime = static_cast<std::int64_t>(record.ullFileModificationTimeInMS / std::milli::den);
}

void FillDetectionRecord(const EngineCall& call, KoraScanParameter& record) {
    StampRecord(call, record);

    const DetectionProperties properties = GetMoltLevel(call, call.VirusName());
    // The joined minor types are stored for the scan callback only; for other callbacks they still
    // decide the system-clean mark below.
    if (call.id == KoraCallbackId::Scan) {
        SetMinorTypeList(record, properties);
    }
    GetVirusTypeName(record, properties.detectionName, properties.typeName);
    GetSystemCleanName(call, record, properties.minorTypes);

    SetDetectionSource(call, record);
    GetFileTime(call, record, call.Path());
    SetCorrelationId(call.data, record);
    // A borrowed pointer into the last context's string, valid only while that string exists and
    // is unchanged.
    record.xdrContext = call.data.xdrContexts.empty() ? nullptr : call.data.xdrContexts.back()->c_str();
    if (const RawEvent* access = call.Access()) {
        SetAccessDetails(*access, record);
    }
}

void StampRecord(const EngineCall& call, KoraScanParameter& record) {
    record.tScanTime = _time64(nullptr);
    ActionResult& result = record.result;
    result.layer = call.block.layer;
    result.callbackId = call.id;

    // The suggested action must be set before this runs. A duplicate starts as Unset with a
    // failure result, any other record as Pass with a default status.
    const bool isDuplicate = result.nSuggestedAction == ActionCode::Deduplicate;
    result.nAction = isDuplicate ? ActionCode::Unset : ActionCode::Pass;
    result.nActionResult = isDuplicate ? OXEL_ERR_FAIL : Status{};
}

void SetLevels(const EngineCall& call, KoraScanParameter& record) {
    if (const KoraVirusInfo* virus = call.block.virusInfo) {
        record.detectionLevel = virus->detectionLevel;
        record.preventionLevel = virus->preventionLevel;
    }
}

void SetDetectionSource(const EngineCall& call, KoraScanParameter& record) {
    // The first engine to name itself wins, so a later call can't replace its versions with
    // Kora's.
    if (record.raw_result.nType != EngineType::None) {
        return;
    }
    record.raw_result.nType = EngineType::Kora;

    const KoraVersions& versions = call.block.versions;
    DetectionInfo& info = record.raw_result.detection_info;
    info.nEngineType = EngineType::Kora;
    info.nMajor = versions.major;
    info.nMinor = versions.minor;
    info.nBuildNo = versions.build;
    info.nRevision = versions.revision;
    // Copies the whole source range without checking the target's size, so info.patterns must have
    // at least as many elements as versions.patterns.
    std::ranges::copy(versions.patterns, info.patterns);
}

void SetCorrelationId(const KoraCallbackData& data, KoraScanParameter& record) {
    // An empty id leaves whatever the record holds.
    if (const std::string_view id = FieldText(data.correlationId); !id.empty()) {
        SetFieldText(record.correlationId, id);
    }
}

void SetAccessDetails(const RawEvent& access, KoraScanParameter& record) {
    // The resource tag is read as a process id for file events only; for other types
    // nObjectProcessId keeps its value.
    if (access.type == RawEventType::File) {
        record.resource.nObjectProcessId = access.resourceTag;
    }
    record.remoteAccess = access.flags.Has(RawEventFlag::RemoteAccess);
    record.eventId = access.eventId;
}

void MarkUndetected(KoraScanParameter& record, ThreatType type) {
    record.threat.type = type;
    SetFieldText(record.threat.wszName, {});
}

}  // namespace oxel
