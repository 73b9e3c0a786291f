// Sequences of engine callbacks. An input is four bytes of switches, and then one scan after another: the request, the
// action manager's decision, and a tree of verdicts, each with the further calls that the engine makes before it.
//
// While the engine keeps to its order of calls, every detection reaches the action manager or waits for the cloud,
// and no file is changed without one. Out of order, the module must still neither crash nor leak.
#include <bitset>
#include <memory>
#include <tuple>
#include <utility>

#include "Harness.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

// A row's index is its bit in the input's first four bytes, so inserting or reordering rows
// changes what saved inputs mean. Bit 31 is taken by `Start` for something else.
constexpr ConfigKey SWITCHES[] = {
    OXEL_CFG_DETECTION_LOG_ENRICHMENT_LEVEL,
    OXEL_CFG_EVENT_DENY_LIST_ENABLE,
    OXEL_CFG_SCMGR_ASYNC_FEEDBACK_ENABLE,
    OXEL_CFG_SCMGR_CDF_DETECTION_CHECK_WHITELIST,
    OXEL_CFG_SCMGR_UDF_DETECTION_CHECK_WHITELIST,
    OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE,
    OXEL_CFG_SCMGR_MOLT_DEDUP_MIN_LEVEL,
    OXEL_CFG_SCMGR_REPORT_MD5,
    OXEL_CFG_SCMGR_REPORT_SHA256,
    OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN,
    OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_COBRA,
    OXEL_CFG_SCAN_FLAG_10F1000F,
    OXEL_CFG_SKYQ_FEATURE_ENABLE,
};
constexpr ActionCode DECISIONS[] = {ActionCode::Delete,     ActionCode::Clean,  ActionCode::Pass,
                                    ActionCode::Quarantine, ActionCode::Rename, ActionCode::DenyAccess,
                                    ActionCode::Deduplicate};
// KORA_OK stays first: behind the input's end `OneOf` reads a zero byte, which then selects
// success.
constexpr std::int32_t CODES[] = {KORA_OK,
                                  KORA_ERR_ACCESS,
                                  KORA_ERR_PASSWORD,
                                  KORA_ERR_ZIP_CRC,
                                  KORA_ERR_NO_MEMORY,
                                  KORA_ERR_PARAMETER,
                                  KORA_ERR_SKYQ_QUERY,
                                  -1000};
constexpr std::uint16_t FILE_TYPES[] = {0, 1, 6, KORA_FILE_TYPE_PE, 6010, KORA_FILE_TYPE_UNKNOWN};
constexpr const WCHAR* TYPE_NAMES[] = {TEXT("Virus"), TEXT("Trojan"), TEXT("Generic"), TEXT("Spyware"), TEXT("")};

/// The records that carry a payload, each with the payload size of its whole layout.
template <typename Record>
constexpr std::pair<AfiId, std::uint32_t> Layout() {
    // Takes the id from the record's own default initializer, so the table below cannot disagree
    // with the record types.
    return {Record{}.header.id, sizeof(Record) - sizeof(KORAFI_HEADER)};
}
constexpr std::pair<AfiId, std::uint32_t> PAYLOAD_RECORDS[] = {
    Layout<KORAFI_LAYER_BGN>(),        Layout<KORAFI_BGNEXTRACT>(),          Layout<KORAFI_PW_PROTECT>(),
    Layout<KORAFI_SOURCE_QUERY>(),     Layout<KORAFI_LM_PARENT_PROC_INFO>(), Layout<KORAFI_RATIONAL_SCAN>(),
    Layout<KORAFI_COORDINATION_CTX>(),
};

/// Where the product has no cloud service, no query of it can fail.
std::int32_t ReadCode(Input& input) {
    // The byte is consumed whether or not the code is replaced, so the rest of the input reads the
    // same under either setting.
    const std::int32_t code = input.OneOf(CODES);
    return code == KORA_ERR_SKYQ_QUERY && !g_cSCMGSystemConfig.skyqFeatureEnabled ? KORA_OK : code;
}

/// The calls that come between two verdicts.
class SideCalls {
public:
    // Keeps only references and a view of the script, so an instance must not outlive the callback
    // in which it is made.
    SideCalls(std::string_view script, const EngineSession& session, KoraFileControlBlock& block, bool& outOfOrder)
        : m_input(script), m_session(session), m_block(block), m_outOfOrder(outOfOrder) {}

    void Run() {
        // The script's next byte, modulo the ten entries, picks the call, and that call then reads
        // its own arguments from the same script. The order here is therefore part of the input
        // format.
        constexpr void (SideCalls::*CALLS[])() = {&SideCalls::BeginLayer, &SideCalls::EndLayer, &SideCalls::Extract,
                                                  &SideCalls::Password,   &SideCalls::Queries,  &SideCalls::Trigger,
                                                  &SideCalls::Feedback,   &SideCalls::Embed,    &SideCalls::Stray,
                                                  &SideCalls::Truncated};
        // Ends for any script, since picking a call consumes at least one byte.
        while (!m_input.IsEmpty()) {
            (this->*m_input.OneOf(CALLS))();
        }
    }

private:
    void Inform(KORAFI_HEADER& record) {
        if (m_session.advFileInfo != nullptr) {
            m_session.advFileInfo(&m_engine, &record, m_block.callbackData);
        }
    }
    // Takes the record by value so that a temporary becomes an object whose header can be passed
    // by reference. The whole record lives until the callback returns, so the module can read past
    // the header into the payload.
    void Inform(auto record) { Inform(record.header); }

    void BeginLayer() {
        Inform(KORAFI_LAYER_BGN{.fileType = m_input.OneOf(FILE_TYPES), .fileSubtype = m_input.Byte()});
    }

    void EndLayer() {
        // A bare header needs a name: as a temporary it could not bind to the reference overload
        // and would fall to the template, which looks for a `header` member.
        KORAFI_HEADER end{.id = AFI_LAYER_END_ID};
        Inform(end);
    }

    void Extract() {
        KoraExtractInfo info{.fileType = m_input.OneOf(FILE_TYPES)};
        info.flags.Set(KoraExtractFlag::Attachment, m_input.Bool());
        Inform(KORAFI_BGNEXTRACT{.info = &info});
    }

    void Password() { Inform(KORAFI_PW_PROTECT{.protection = m_input.Number<std::uint32_t>()}); }

    void Queries() {
        Inform(KORAFI_SOURCE_QUERY{});
        Inform(KORAFI_LM_PARENT_PROC_INFO{});
    }

    /// A record that says it is shorter than its layout, as an older or a faulty engine may send. It has no more bytes
    /// than it says, so that a read past its end is caught, and those are zero.
    void Truncated() {
        const auto [id, whole] = m_input.OneOf(PAYLOAD_RECORDS);
        // The remainder is always less than the whole payload, so at least one byte is cut: a
        // payload of 16 and a byte of 35 give 3. A record without a payload must not enter the
        // table, as this would divide by zero.
        const std::uint32_t payloadSize = m_input.Byte() % whole;
        const auto bytes = std::make_unique<std::byte[]>(sizeof(KORAFI_HEADER) + payloadSize);
        Inform(*std::construct_at(reinterpret_cast<KORAFI_HEADER*>(bytes.get()),
                                  KORAFI_HEADER{.id = id, .payloadSize = payloadSize}));
    }

    void Trigger() {
        const auto triggers = Flags<KoraTrigger>::FromBits(m_input.Byte());
        const std::string label = m_input.Until(";");
        const std::vector<char> bytes(label.begin(), label.end());  // Without a terminator.
        const KoraTriggerContext context{.size = static_cast<std::uint32_t>(bytes.size()), .bytes = bytes.data()};
        // All three contexts share one buffer, which, like the label, is local: the pointers are
        // good only during the call below.
        const KoraCoordination coordination{0, triggers, context, context, context, {}, label.c_str()};
        Inform(KORAFI_COORDINATION_CTX{.coordination = &coordination});
    }

    void Feedback() {
        const std::uint8_t form = m_input.Byte();
        const std::string blob = m_input.Until(";");
        const auto size = static_cast<std::uint32_t>(blob.size());
        // The low two bits of `form` give the structure version, 0 to 3, and the next bit decides
        // whether a path is sent. A form of 6 thus means version 2 with a path.
        KoraFeedbackControlBlock feedback{.blobName = blob.c_str(),
                                          .m_pszFeedbackBlob = blob.c_str(),
                                          .blobSize = size,
                                          .filePath = (form & 4) != 0 ? m_block.layerNames[0] : nullptr,
                                          .m_StructVersion = form & 3,
                                          .genericBlob = blob.c_str(),
                                          .genericBlobSize = size};
        if (m_session.feedback != nullptr) {
            m_session.feedback(m_session.context, &m_block, &feedback);
        }
    }

    void Embed() {
        const WString name = m_input.WideLine();
        KoraResourceInfo resource{name.empty() ? nullptr : name.c_str(), m_block.layerNames[0]};
        KoraOleEmbedInfo info{.resource = &resource};
        if (m_session.oleEmbed != nullptr) {
            m_session.oleEmbed(m_session.context, &info, m_block.callbackData);
        }
    }

    /// A process-file call of any kind, for any layer, that nothing has led up to.
    void Stray() {
        // Set before the call, and it holds for the rest of the scan: `ScanOneFile` then skips its
        // expectations about detections and actions, leaving only crashes and leaks to be found.
        m_outOfOrder = true;
        const auto id = static_cast<KoraCallbackId>(m_input.Byte() % 5);
        // Gives -1 to 4: the remainder is taken first, so a byte of 0 becomes -1 and a byte of 11
        // becomes 4.
        auto action = static_cast<KoraAction>(m_input.Byte() % 6 - 1);
        // Changed as a copy, so that the made-up layer and status do not leak into the block that
        // the engine goes on using.
        KoraFileControlBlock block = m_block;
        // Signed on purpose: the layer and the status each range from -128 to 127, so negative and
        // far too deep layers occur.
        block.layer = m_input.Number<std::int8_t>();
        block.m_iStatus = m_input.Number<std::int8_t>();

        const std::bitset<8> form = m_input.Byte();
        KoraSuggestedAction suggestion{.type = static_cast<SuggestionType>(m_input.Byte() % 4),
                                       .detectionName = form[0] ? "Listed" : nullptr,
                                       .action = m_input.OneOf(DECISIONS)};
        block.suggestedActions = form[1] ? &suggestion : nullptr;
        block.foundByAggressiveScan = form[2];
        block.m_koCensusThreshold.m_bNeedCensusThresholdProp = form[3];
        // Only a layer above 0 may lose its name; layer 0 and negative layers keep the one they
        // were given.
        block.m_pwszFileName = form[4] && block.layer > 0 ? nullptr : block.m_pwszFileName;
        m_session.processFile(m_session.context, &block, id, &action);
    }

    Input m_input;
    const EngineSession& m_session;
    KoraFileControlBlock& m_block;
    bool& m_outOfOrder;
    KoraAfiContext m_engine;
};

// Each scan first reads its whole verdict tree, then runs. The verdicts' hooks play their scripts
// during the scan and set `m_detected` and `m_outOfOrder`, which are compared with the recorded
// actions afterwards.
class CallbackScenario : public ScanFixture {
public:
    // Takes a copy of the input, so `Play` still finds the switches at the front. When several
    // inputs share a fixture, only the first one's switches have an effect.
    void Start(Input input) {
        const std::bitset<32> switches = input.Number<std::uint32_t>();
        for (std::size_t index = 0; index < std::size(SWITCHES); ++index) {
            Config().Set(SWITCHES[index], switches[index]);
        }
        Config().Set(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, ~std::uint64_t{0});
        if (switches[31]) {
            ActionManager().AllowMemberActions();
        }
        StartModule();
    }

    void Play(Input& input) {
        constexpr int MOST_SCANS = 4;
        // Skipped for every input, including those that reuse a running module, so that scans
        // begin at the fifth byte.
        std::ignore = input.Number<std::uint32_t>();  // The switches.
        for (int scans = 0; scans < MOST_SCANS && !input.IsEmpty(); ++scans) {
            // The counter runs on across inputs that share the fixture, so a verdict marked for
            // one name cannot meet a later file.
            ScanOneFile(input, "object_" + std::to_string(++m_files) + ".exe");
        }
    }

private:
    void ScanOneFile(Input& input, const std::string& name) {
        const WString path = TEXT("C:\\data\\") + WString(name.begin(), name.end());
        AddFile(path);
        // Bit 0 chooses a manual scan over a real-time one, bit 1 marks the access as a write, and
        // bit 2 makes the actions fail. A value of 5 is a manual scan whose actions fail.
        const std::bitset<8> form = input.Byte();
        ScanTask task = form[0] ? ScanTask::ManualPath(path) : ScanTask::RealtimeFile(path);
        task.access.isWrite = form[1];
        ActionManager().Decide(input.OneOf(DECISIONS));
        ActionManager().SetOutcome(form[2] ? OXEL_ERR_FAIL : OXEL_SUCCESS);
        Engine().Mark(name, ReadVerdict(input, 0));

        // Cleared after the tree is read and before the scan, because the hooks set both while the
        // scan runs.
        m_detected = m_outOfOrder = false;
        // The action list keeps growing over the fixture's life; this index separates the actions
        // of this scan from earlier ones.
        const std::size_t before = ActionManager().Actions().Size();
        std::ignore = Scan(task);
        std::vector<ActionCode> actions;
        for (std::size_t index = before; index < ActionManager().Actions().Size(); ++index) {
            actions.push_back(ActionManager().Actions().At(index).action);
        }

        if (!m_outOfOrder) {
            const bool waitsForCloud = task.Item().status == OXEL_SKYQ_QUERY_ERROR;
            // An action of any kind counts here, even one that leaves the file alone. The next
            // check is the reverse: without a detection, only actions that change a file are
            // wrong.
            EXPECT_TRUE(!m_detected || !actions.empty() || waitsForCloud) << "A detection was lost.";
            EXPECT_TRUE(m_detected || std::ranges::none_of(actions, &ChangesFile))
                << "A file without a detection was changed.";
        }
    }

    Verdict ReadVerdict(Input& input, int layer) {
        // Braced initializers are evaluated from left to right, so the order of these fields is
        // the order in which the input is read.
        Verdict verdict{.detection = input.WideLine(),
                        .typeName = input.OneOf(TYPE_NAMES),
                        .moltLevel = input.Byte(),
                        .detectionLevel = input.Byte(),
                        .preventionLevel = input.Byte(),
                        .fileType = input.OneOf(FILE_TYPES),
                        .cleansNeeded = 1 + input.Byte() % 4,
                        .cleanError = ReadCode(input),
                        .error = ReadCode(input),
                        .memberName = input.WideLine()};
        // The script is read here, when the hook is made, and so comes before the members' bytes;
        // it is played only during the scan. The hook owns the text that `SideCalls` views.
        verdict.beforeCallback = [this, script = input.Line()](const auto& session, KoraFileControlBlock& block) {
            // Noted before the side calls run and never cleared by a later clean layer, so one
            // detection anywhere in the tree counts for the file.
            m_detected = m_detected || block.m_iStatus > 0;
            SideCalls(script, session, block, m_outOfOrder).Run();
        };
        // Up to three members each, with the deepest at layer KORA_MAX_LAYERS - 1. The check for
        // an empty input stops members being made of nothing but zeros.
        for (int count = input.Byte() % 4; count > 0 && layer < KORA_MAX_LAYERS - 1 && !input.IsEmpty(); --count) {
            verdict.members.push_back(ReadVerdict(input, layer + 1));
        }
        return verdict;
    }

    int m_files = 0;
    bool m_detected = false;
    bool m_outOfOrder = false;
};

}  // namespace

void Fuzz(Input& input) {
    RunInFixture<CallbackScenario>(input);
}

}  // namespace oxel::test
