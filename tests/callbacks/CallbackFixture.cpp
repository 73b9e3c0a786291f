#include "CallbackFixture.h"

#include "platform/FixedText.h"
#include "platform/abi/services/ReportSink.h"

namespace oxel::test {

ResultWords WordsOf(const ActionResult& result) {
    const auto word = [](auto value) { return static_cast<std::uint32_t>(value); };
    return {word(result.nPreviousAction), word(result.nPreviousActionResult), word(result.nAction),
            word(result.nActionResult), word(result.nSuggestedAction)};
}

CallbackFixture::CallbackFixture() {
    ScriptEngine();
    ScriptActionManager();
    SystemInfo().On<SiFileHashRequest, SiFileHash>(0x23200017, [](SiFileHashRequest&, SiFileHash& reply) {
        reply.md5.fill(0x05);
        reply.sha1.fill(0x01);
        reply.sha256.fill(0x56);
        reply.fileSize = 4321;
        return OXEL_SUCCESS;
    });
    Script(ID_INTERFACE_REPORT).On<ReportRequest>(14097, [this](ReportRequest& request) {
        m_reports.emplace_back(request.data);
        return OXEL_SUCCESS;
    });
    NewScan();
}

void CallbackFixture::ScriptEngine() {
    Engine().On<KoraDetectionPropertiesRequest, KoraDetectionProperties>(
        0x20F00401, [this](KoraDetectionPropertiesRequest& request, KoraDetectionProperties& reply) {
            SetFieldText(reply.detectionName, request.detectionName);
            SetFieldText(reply.typeName, m_typeName);
            reply.count = static_cast<std::int32_t>(m_minorTypes.size());
            for (int i = 0; i < request.capacity; ++i) {
                SetFieldText(request.entries[i].minorType, m_minorTypes[i]);
            }
            return OXEL_SUCCESS;
        });
}

void CallbackFixture::ScriptActionManager() {
    ActionManager().On<KoraActionRequest>(39099, [this](KoraActionRequest& request) {
        KoraScanParameter& record = *request.records;
        m_requests.push_back(
            {record.threat.wszName, request.options.Bits(), ToUnderlying(request.parameter), request.flags.Bits()});
        record.result.nAction = record.result.nSuggestedAction = ActionCode{m_decision};
        record.flag.Set(RecordFlag::MemberActionAllowed, m_allowsMemberAction);
        return OXEL_SUCCESS;
    });
}

void CallbackFixture::ListFileUnder(std::uint32_t kind) {
    ActionManager().On<ActionInfoQuery, ActionInfoReply>(39107, [kind](ActionInfoQuery& query, ActionInfoReply& reply) {
        reply.answer = ToUnderlying(query.kind) == kind;
        return OXEL_SUCCESS;
    });
}

void CallbackFixture::NewScan(RequestKind kind) {
    m_scan = std::make_unique<Scan>(Organizer());
    m_requests.clear();
    m_reports.clear();

    Scan& scan = *m_scan;
    SetFieldText(scan.task.trackingId, "11111111-2222-3333-4444-555555555555");
    scan.task.event.pOxel_Raw_Event = &scan.access;
    scan.control.task = &scan.task;
    scan.control.kind = kind;
    scan.control.progress = std::make_shared<ManualScanProgress>();
    scan.item.type = ScanType::File;
    scan.param.control = &scan.control;
    scan.param.item = &scan.item;
    scan.siblings.LendTo(scan.param);
    scan.data = {.m_pParamStartScan = &scan.param,
                 .m_JobType = JobType::Path,
                 .passCount = 1,
                 .processFileCallback = &scan.callback,
                 .m_pKoraScanParameter = &scan.record,
                 .isFirstScan = true};
    scan.block.callbackData = &scan.data;
}

std::int32_t CallbackFixture::Call(std::uint32_t id, std::int32_t status, std::int32_t triedAction) {
    const WString master(SCANNED_FILE);
    const WString innerLayer = TEXT("an inner archive.zip");
    const WString path = m_scan->objectPath;
    const WString name = m_scan->virusName;

    KoraFileControlBlock& block = Block();
    block.m_iStatus = status;
    std::ranges::fill(block.layerNames, innerLayer.c_str());
    block.layerNames[0] = master.c_str();
    block.m_pwszFileName = path.empty() ? nullptr : path.c_str();
    Virus().name = name.c_str();
    block.virusInfo = status > 0 || id > 1 ? &Virus() : nullptr;

    auto action = static_cast<KoraAction>(triedAction);
    const std::int32_t answer = EngineProcessFileCallBack(77, &block, KoraCallbackId{id}, &action);
    m_engineAction = action;
    return answer;
}

std::int32_t CallbackFixture::Detect(WStringView name) {
    m_scan->virusName = name;
    return Call(1, 1);
}

std::int32_t CallbackFixture::DetectMember(WStringView member, WStringView name, int layer) {
    EnterMember(member, layer);
    return Detect(name);
}

void CallbackFixture::EnterMember(WStringView member, int layer) {
    m_scan->objectPath = member;
    Block().layer = layer;
}

std::uint32_t CallbackFixture::CountedDetections() {
    std::uint32_t count = 0;
    Control().progress->Record({.task = &Task()}, [&count](const ScanProgress& values) { count = values.addedCount; });
    return count;
}

}  // namespace oxel::test
