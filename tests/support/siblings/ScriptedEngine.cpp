/*
 * Stands in for the scan engine: the module opens a context, registers its callbacks there and
 * sends scan commands, which all end in `Scan`. That notes the scan, picks a verdict by searching
 * the object's path and content for markers, and lets `ObjectScan` play the callbacks the verdict
 * calls for. Verdicts, sessions and clean counts are shared between threads under `m_mutex`.
 * Callbacks run without that lock, so the module may send further commands from within them.
 */
#include "support/siblings/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "callbacks/action/EngineErrors.h"
#include "platform/FixedText.h"
#include "scanmanager/filters/PathServices.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"
#include "support/TestFiles.h"

namespace oxel::test {
namespace {

std::string ScannedContentOf(const KoraScanFileRequest& request) {
    if (request.flags.Has(KoraScanFlag::BufferHoldsFile)) {
        std::string_view bytes(reinterpret_cast<const char*>(request.buffer), request.bufferSize);
        // Page by page first: a pool's buffer is large, and an unoptimised search of it is slow.
        for (const std::string emptyPage(4096, 0); bytes.ends_with(emptyPage);) {
            bytes.remove_suffix(emptyPage.size());
        }
        // "ab" followed by zeros is cut after index 1, to two bytes. In a buffer of zeros nothing
        // is found, and `npos + 1` wraps to 0, which gives an empty text.
        return std::string(bytes.substr(0, bytes.find_last_not_of('\0') + 1));
    }
    const std::optional<std::filesystem::path> path = portable::ToHostPath(request.path);
    // A folder, a missing file or a path that has no host form counts as empty content, so only
    // its path can match a marker.
    return path && is_regular_file(*path) ? ContentOf(request.path) : std::string();
}

// Searches depth first, the object before its members. The result points into the given verdict
// and is valid only as long as that is.
const Verdict* FindDetection(const Verdict& verdict, WStringView name) {
    if (verdict.detection == name) {
        return &verdict;
    }
    for (const Verdict& member : verdict.members) {
        if (const Verdict* found = FindDetection(member, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

/// The callbacks of one scan command: first for the members of an archive, then for the object itself.
class ScriptedEngine::ObjectScan {
public:
    ObjectScan(ScriptedEngine& engine, const EngineSession& session, KoraCallbackData* data)
        : m_engine(engine), m_session(session), m_data(data) {}

    /// False when a callback has told the engine to leave the archive.
    bool Visit(const WString& name, const Verdict& verdict) {
        // A break in a member skips the report of its archive as well, and as each level returns
        // false, it ends the archives around it too.
        return VisitMembers(name, verdict) && Report(name, verdict) != KORA_ERR_BREAK;
    }

    [[nodiscard]] bool HasDetected() const { return m_detected; }

private:
    bool VisitMembers(const WString& name, const Verdict& archive) {
        // When the callback declines the extraction, the members are skipped, but the archive
        // itself is still reported.
        if (archive.members.empty() || (m_session.preExtract != nullptr &&
                                        m_session.preExtract(m_session.context, nullptr, nullptr, m_data) != KORA_OK)) {
            return true;
        }
        // The outermost archive comes first. The name is taken off again before the archive's own
        // report, so that one is made at the archive's level.
        m_layers.push_back(name);
        const bool goOn = std::ranges::all_of(archive.members, [&](const Verdict& member) {
            if (m_session.postExtract != nullptr) {
                KoraResource resource{.m_pvHandle = this, .fileType = member.fileType, .fileSubtype = 0};
                m_session.postExtract(m_session.context, &resource, m_data);
            }
            return Visit(member.memberName, member);
        });
        m_layers.pop_back();
        return goOn;
    }

    std::int32_t Report(WString name, const Verdict& verdict) {
        // The texts are copies that end with this call, so a pointer that the module keeps into them is caught.
        const WString detection = verdict.detection;
        // `layerNames` in the block points into this copy, which therefore has to outlive the
        // callbacks below.
        const std::vector<WString> layers = m_layers;
        const KoraVirusInfo virus{.flags = KoraVirusFlag::Cleanable,
                                  .name = detection.c_str(),
                                  .moltLevel = verdict.moltLevel,
                                  .detectionLevel = verdict.detectionLevel,
                                  .preventionLevel = verdict.preventionLevel};
        KoraFileControlBlock block{.m_iStatus = verdict.error,
                                   .layer = static_cast<std::int32_t>(layers.size()),
                                   .callbackData = m_data,
                                   .layerNames = {name.c_str()},
                                   .fileType = verdict.fileType,
                                   .m_pwszFileName = name.c_str()};
        // For a member "m" of "a.zip" this puts "a.zip" over the first entry; an object outside of
        // archives keeps its own name there.
        std::ranges::transform(layers, block.layerNames, &WString::c_str);
        // With two cleans needed, the object is still detected after the first and comes out
        // undetected after the second. Adding 0 only reads the count.
        if (verdict.error == KORA_OK && !detection.empty() && CountCleans(name, 0) < verdict.cleansNeeded) {
            m_detected = true;
            block.m_iStatus = KORA_DETECTED;
            block.virusInfo = &virus;
        }
        // Runs once the block is filled in, so the hook meets it in the state that the scan
        // callback is about to receive.
        if (verdict.beforeCallback) {
            verdict.beforeCallback(m_session, block);
        }

        KoraAction action = KORA_ACTION_PASS;
        const std::int32_t answer = Call(block, KoraCallbackId::Scan, action);
        // An answer other than `KORA_OK` overrules the chosen action, which is then not taken.
        const bool acts = answer == KORA_OK && (action == KORA_ACTION_CLEAN || action == KORA_ACTION_DELETE);
        return acts ? Act(name, verdict, block, action) : answer;
    }

    /// Takes the action that the scan callback chose, and the second one if the first fails and another is chosen.
    std::int32_t Act(const WString& name, const Verdict& verdict, KoraFileControlBlock& block, KoraAction action) {
        const KoraAction first = action;
        // Only a clean can fail at first; a delete works at once.
        block.m_iStatus = first == KORA_ACTION_CLEAN ? verdict.cleanError : KORA_OK;
        block.lastOpenError = verdict.lastOpenError;
        SetFieldText(block.backupPath, verdict.backupPath);
        const bool worked = block.m_iStatus == KORA_OK;
        // The callback gets the action by reference and may replace it, which is how it asks for a
        // second try.
        std::int32_t answer = Call(block, KoraCallbackId::FirstAction, action);
        // If a clean fails and the callback changes it to a delete, the second try is made and
        // works. If it leaves the clean in place, the failure stands.
        const bool triesAgain = !worked && answer == KORA_OK && action != first;
        if (triesAgain) {
            block.m_iStatus = KORA_OK;
            answer = Call(block, KoraCallbackId::SecondAction, action);
        }
        // Counted once for an object that was dealt with, by whichever try, so that later scans
        // can find it clean.
        if (worked || triesAgain) {
            CountCleans(name, 1);
        }
        return answer;
    }

    std::int32_t Call(KoraFileControlBlock& block, KoraCallbackId id, KoraAction& action) const {
        // Without a registered callback the action stays at pass, so a detection is noted but
        // nothing is done about it.
        return m_session.processFile != nullptr ? m_session.processFile(m_session.context, &block, id, &action)
                                                : KORA_OK;
    }

    int CountCleans(const WString& name, int more) {
        const std::lock_guard lock(m_engine.m_mutex);
        // Only the outermost archive goes into the key: "x" in "b.zip" in "a.zip" is counted as
        // "a.zip/x". A name seen for the first time starts at 0.
        return m_engine.m_cleans[m_layers.empty() ? name : m_layers.front() + TEXT('/') + name] += more;
    }

    ScriptedEngine& m_engine;
    const EngineSession& m_session;
    KoraCallbackData* const m_data;
    std::vector<WString> m_layers;
    bool m_detected = false;
};

ScriptedEngine::ScriptedEngine() {
    ScriptContexts();
    ScriptScans();
    On<KoraDetectionPropertiesRequest, KoraDetectionProperties>(
        CMD_KORA_ENG_GET_DETECTION_PROPERTIES,
        [this](const auto& request, auto& reply) { return DescribeDetection(request, reply); });
}

ScriptedEngine::~ScriptedEngine() {
    // A test that leaves contexts open on purpose has to call `DropOpenContexts` before this runs.
    EXPECT_EQ(OpenContextCount(), 0u) << "Engine contexts were left open.";
}

void ScriptedEngine::Mark(std::string marker, Verdict verdict) {
    const std::lock_guard lock(m_mutex);
    // Put in front, so that among several matching markers the latest one decides.
    m_verdicts.emplace(m_verdicts.begin(), std::move(marker), std::move(verdict));
}

std::vector<WString> ScriptedEngine::ScannedPaths() const {
    std::vector<WString> paths;
    for (const SeenScan& scan : m_scans.All()) {
        paths.emplace_back(RemoveLongPathPrefix(scan.path));
    }
    return paths;
}

std::size_t ScriptedEngine::OpenContextCount() const {
    const std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

std::size_t ScriptedEngine::DropOpenContexts() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_sessions, {}).size();
}

void ScriptedEngine::ScriptContexts() {
    On<KoraContextOptions, KoraContextReply>(CMD_KORA_ENG_INITIALIZE_CONTEXT, [this](auto& options, auto& reply) {
        m_contextOptions.Add(options);
        const std::lock_guard lock(m_mutex);
        // The number goes up with each context and is not lowered on closing, so an old handle
        // does not reach a newer session.
        reply = {.status = OXEL_SUCCESS, .context = ++m_lastContext};
        m_sessions[reply.context].context = reply.context;
        return OXEL_SUCCESS;
    });
    On<KoraContext>(CMD_KORA_ENG_DEINITIALIZE_CONTEXT, [this](KoraContext context) {
        const std::lock_guard lock(m_mutex);
        // Context 0 may be closed at any time, as it stands for none.
        EXPECT_TRUE(m_sessions.erase(context) != 0 || context == 0) << "A context was closed twice.";
        // The session is gone even when the scripted answer is a failure.
        return m_closingAnswer.load();
    });
    ScriptRegistration(CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, &EngineSession::processFile);
    ScriptRegistration(CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, &EngineSession::preExtract);
    ScriptRegistration(CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK, &EngineSession::postExtract);
    ScriptRegistration(CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK, &EngineSession::oleEmbed);
    ScriptRegistration(CMD_KORA_ENG_SET_FEEDBACK_CALLBACK, &EngineSession::feedback);
    ScriptRegistration(CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK, &EngineSession::advFileInfo);
}

// One script serves all kinds of callbacks: `slot` names the session's field that the function
// goes into, and the other fields keep their values.
template <typename Function>
void ScriptedEngine::ScriptRegistration(CommandId command, Function EngineSession::*slot) {
    On<KoraCallbackRegistration<Function>>(command, [this, slot](const auto& registration) {
        // `SessionOf` takes `m_mutex` itself, so the lock below must not be held yet.
        EngineSession session = SessionOf(registration.context);
        session.*slot = registration.function;
        const std::lock_guard lock(m_mutex);
        m_sessions[registration.context] = session;
        return OXEL_SUCCESS;
    });
}

void ScriptedEngine::ScriptScans() {
    On<KoraScanFileRequest, KoraScanResult>(CMD_KORA_ENG_SCAN_FILE, [this](auto& in, auto& out) {
        return Scan({CMD_KORA_ENG_SCAN_FILE, in.context, in.path, ScannedContentOf(in), in}, in.callbackData, out);
    });
    On<KoraScanHandleRequest, KoraScanResult>(CMD_KORA_ENG_SCAN_HANDLE, [this](auto& in, auto& out) {
        // Recast as a file request, so that both commands find their content in the same way.
        const KoraScanFileRequest request{
            .path = in.path, .flags = in.flags, .bufferSize = in.bufferSize, .buffer = in.buffer};
        return Scan({CMD_KORA_ENG_SCAN_HANDLE, in.context, in.path, ScannedContentOf(request), request},
                    in.callbackData, out);
    });

    // For replies that hold just a status. It starts from the caller's value, so a call that fails
    // as a whole leaves that value unchanged.
    const auto scanFor = [this](Status& answer, SeenScan scan, KoraCallbackData* data) {
        KoraScanResult result{.status = answer};
        const Status call = Scan(std::move(scan), data, result);
        answer = result.status;
        return call;
    };
    On<KoraBufferScanRequest, KoraBufferScanReply>(CMD_KORA_ENG_SCAN_BUFFER, [=](auto& in, auto& out) {
        const std::string content(reinterpret_cast<const char*>(in.buffer), in.size);
        return scanFor(out.status, {CMD_KORA_ENG_SCAN_BUFFER, in.context, {}, content}, in.callbackData);
    });
    On<KoraMemoryScanRequest, Status>(CMD_KORA_ENG_SCAN_MEMORY, [=](auto& in, Status& out) {
        // No content is passed, so a marker can match the image path only.
        return scanFor(out, {CMD_KORA_ENG_SCAN_MEMORY, in.context, WString(ViewOrEmpty(in.imagePath))},
                       in.callbackData);
    });
    On<KoraProcessMemoryScanRequest, KoraProcessMemoryScanReply>(
        CMD_KORA_ENG_SCAN_PROCESS_MEMORY, [=](auto& in, auto& out) {
            // The id takes the place of the path: a marker "1234" matches process 1234, but also
            // 12345.
            const WString processId = portable::ToUtf16(std::to_string(in.processId));
            return scanFor(out.status, {CMD_KORA_ENG_SCAN_PROCESS_MEMORY, in.context, processId}, in.callbackData);
        });
}

Status ScriptedEngine::Scan(SeenScan scan, KoraCallbackData* data, KoraScanResult& result) {
    const EngineSession session = SessionOf(scan.context);
    scan.as = standin::ImpersonatedRequester();
    scan.threadId = GetCurrentThreadId();
    scan.jobType = data->m_JobType;
    scan.callbackFlags = data->flags;
    scan.isFirstScan = data->isFirstScan;
    if (data->m_pKoraxSourceQuery != nullptr) {
        scan.sourceQuery = *data->m_pKoraxSourceQuery;
    }
    // Recorded before the hook and the verdict, so scans that fail are listed too.
    m_scans.Add(scan);
    if (m_beforeEachScan) {
        // Called without the lock and ahead of `VerdictOn`, so a verdict that the hook marks
        // already applies to this scan.
        m_beforeEachScan(scan);
    }

    const Verdict verdict = VerdictOn(scan);
    // The call itself fails here: no callback is made and the result is left as it was.
    if (Failed(verdict.callFailure)) {
        return verdict.callFailure;
    }
    ObjectScan object(*this, session, data);
    object.Visit(scan.path, verdict);
    // A status set by the test comes first, then a detection in the object or a member, and only
    // then the verdict's error.
    result.status = verdict.status         ? *verdict.status
                    : object.HasDetected() ? OXEL_KORA_VIRUS_FOUND
                                           : ConvertKoraReturnCode(verdict.error);
    result.skyq = verdict.skyq;
    // The size of the text that was searched, so zeros cut from the end of a buffer are not
    // counted.
    result.fileSize = scan.content.size();
    return OXEL_SUCCESS;
}

Status ScriptedEngine::DescribeDetection(const KoraDetectionPropertiesRequest& request,
                                         KoraDetectionProperties& reply) const {
    const std::lock_guard lock(m_mutex);
    for (const auto& [marker, marked] : m_verdicts) {
        if (const Verdict* verdict = FindDetection(marked, request.detectionName)) {
            SetFieldText(reply.detectionName, verdict->detection);
            SetFieldText(reply.typeName, verdict->typeName);
            reply.count = static_cast<std::int32_t>(verdict->minorTypes.size());
            reply.entries = request.entries;
            // `count` tells the full number, while no more than `capacity` entries are written:
            // three types with room for two give a count of 3 and two entries.
            for (std::int32_t index = 0; index < std::min(reply.count, request.capacity); ++index) {
                SetFieldText(request.entries[index].minorType, verdict->minorTypes[index]);
            }
            return OXEL_SUCCESS;
        }
    }
    return OXEL_ERR_NOT_FOUND;
}

EngineSession ScriptedEngine::SessionOf(KoraContext context) const {
    const std::lock_guard lock(m_mutex);
    const auto session = m_sessions.find(context);
    if (session == m_sessions.end()) {
        ADD_FAILURE() << "Engine context " << context << " is not open.";
        // The test has failed already; an empty session has no callbacks, so the scan can go on
        // without calling any.
        return {};
    }
    return session->second;
}

Verdict ScriptedEngine::VerdictOn(const SeenScan& scan) const {
    // The line break keeps a marker without one from matching across the end of the path and the
    // start of the content.
    const std::string object = portable::ToUtf8(scan.path) + '\n' + scan.content;
    const std::lock_guard lock(m_mutex);
    for (const auto& [marker, verdict] : m_verdicts) {
        if (object.find(marker) != std::string::npos) {
            // Returned as a copy, since the list may change once the lock is released.
            return verdict;
        }
    }
    return {};
}

}  // namespace oxel::test
