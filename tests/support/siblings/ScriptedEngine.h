// A virus-scan engine whose verdicts a test chooses, and which runs the module's callbacks as the real one would.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "callbacks/KoraCallbackData.h"
#include "platform/WString.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "standin/kit/AccessControl.h"
#include "support/siblings/ScriptedSibling.h"

namespace oxel::test {

/// An open context, with the functions that the module has registered.
struct EngineSession {
    KoraContext context = 0;
    KoraProcessFileCallback processFile = nullptr;
    KoraPreExtractArchCallback preExtract = nullptr;
    KoraPostExtractArchCallback postExtract = nullptr;
    KoraOleEmbedCallback oleEmbed = nullptr;
    KoraFeedbackCallback feedback = nullptr;
    KoraAdvFileInfoCallback advFileInfo = nullptr;
};

/// What the engine makes of an object. By default it is clean.
struct Verdict {
    WString detection{};
    WString typeName = TEXT("Virus");
    std::vector<WString> minorTypes{};
    std::uint16_t moltLevel = 0;
    std::uint16_t detectionLevel = 0;
    std::uint16_t preventionLevel = 0;
    std::uint16_t fileType = 0;

    int cleansNeeded = 1;               ///< The object is clean after so many; the file itself is never changed.
    std::int32_t cleanError = KORA_OK;  ///< The engine's code for every attempt to clean it.
    DWORD lastOpenError = 0;
    WString backupPath{};  ///< What the engine says that it copied before a clean.

    std::int32_t error = KORA_OK;    ///< Given to the callback in place of a detection.
    std::optional<Status> status{};  ///< In the scan's result; by default it follows from the above.
    SkyqQueryResult skyq{};
    Status callFailure{};  ///< When negative the call returns it at once, and leaves the result untouched.

    WString memberName{};            ///< Of a verdict that is one of `members`.
    std::vector<Verdict> members{};  ///< Makes the object an archive.

    /// Runs before the process-file callback: to change its block, or to call the session's other functions.
    std::function<void(const EngineSession&, KoraFileControlBlock&)> beforeCallback{};
};

/// One scan command, as the engine received it.
struct SeenScan {
    CommandId command = 0;
    KoraContext context = 0;
    WString path{};                 ///< For a buffer empty; for a process's memory its id in decimal, or its image.
    std::string content{};          ///< Of a buffer that holds a file: without the zeros at its end.
    KoraScanFileRequest request{};  ///< Of a scan by path; of one by handle, its flags and buffer. Pointers dangle.
    JobType jobType = JobType::None;
    Flags<CallbackFlag> callbackFlags{};
    bool isFirstScan = false;
    std::optional<KoraxSourceQuery> sourceQuery{};
    std::optional<standin::Requester> as{};
    DWORD threadId = 0;
};

/// Answers the commands for contexts, callbacks and detection properties, and the scans of files, handles, buffers and
/// memory. Any of them can be scripted over, as for every ScriptedSibling. A context that is left open fails the test,
/// and so does the use of one that is not open.
class ScriptedEngine : public ScriptedSibling {
public:
    ScriptedEngine();
    ~ScriptedEngine() override;

    /// Every object whose path or content holds `marker` gets this verdict. The latest matching one counts.
    /// A file that does not exist has no content, and is scanned all the same.
    void Mark(std::string marker, Verdict verdict);

    /// Runs on the scanning thread at the start of each scan. Set it before anything is scanned.
    void BeforeEachScan(std::function<void(const SeenScan&)> hook) { m_beforeEachScan = std::move(hook); }

    /// Contexts are still closed, but with this answer.
    void FailClosing(Status status) { m_closingAnswer.store(status); }

    [[nodiscard]] const Recording<SeenScan>& Scans() const { return m_scans; }
    /// In the order of their scans, and without the long-path prefix.
    [[nodiscard]] std::vector<WString> ScannedPaths() const;

    /// The options of each request for a context. Their pointers dangle.
    [[nodiscard]] const Recording<KoraContextOptions>& ContextOptions() const { return m_contextOptions; }
    [[nodiscard]] std::size_t OpenContextCount() const;
    /// Forgives and counts the contexts that are still open, for a test that kept their closing from the engine.
    std::size_t DropOpenContexts();

private:
    void ScriptContexts();
    void ScriptScans();
    template <typename Function>
    void ScriptRegistration(CommandId command, Function EngineSession::*slot);

    Status Scan(SeenScan scan, KoraCallbackData* data, KoraScanResult& result);
    Status DescribeDetection(const KoraDetectionPropertiesRequest& request, KoraDetectionProperties& reply) const;
    EngineSession SessionOf(KoraContext context) const;
    Verdict VerdictOn(const SeenScan& scan) const;

    class ObjectScan;

    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, Verdict>> m_verdicts;  ///< The latest first.
    std::map<KoraContext, EngineSession> m_sessions;
    KoraContext m_lastContext = 0;
    std::map<WString, int> m_cleans;  ///< By the path of the object.

    std::atomic<Status> m_closingAnswer = OXEL_SUCCESS;
    std::function<void(const SeenScan&)> m_beforeEachScan;
    Recording<SeenScan> m_scans;
    Recording<KoraContextOptions> m_contextOptions;
};

}  // namespace oxel::test
