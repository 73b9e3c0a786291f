// The state of one engine scan. The handler fills it, the engine hands it to every callback, and its flags carry the
// outcome back to the handler.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/abi/Digests.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Status.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "platform/abi/module/AccessEvent.h"
#include "platform/abi/module/ScanRequest.h"

namespace oxel {

class OXEL_KoraFeedbackCallback;
class OXEL_KoraProcessFileCallback;
struct ArchiveLayerTable;
struct DetectionRecord;
struct OXEL_KoraxDeepScanData;
struct ParamStartScan;
struct PmsResultBlock;

enum class JobType : std::uint32_t {
    None = 0,
    Path = 1,
    AlternateStream = 2,
    Process = 3,
    Handle = 4,
    Buffer = 5,
};

enum class CallbackFlag : std::uint32_t {
    CloudRescanTask = 0x1,  ///< The scan repeats one whose cloud query failed, and sends no resource reports.
    ArchiveOpened = 0x2,
    ArchiveMemberReported = 0x4,
    RescanAfterClean = 0x8,
    GenericCleanRescan = 0x10,
    ActionDecided = 0x20,
    CloudRescanNeeded = 0x40,
    RestorePossible = 0x80,
    RestoreBackupFile = 0x100,  ///< The file is a version kept by the restore engine.
    // These three are set together for the rescan after a failed restore.
    RestoreFailed = 0x200,
    SkipActionChecks = 0x400,
    AlreadyCounted = 0x800,
    GfrTablesApply = 0x1000,
    SkipGfrCheck = 0x2000,
    ActionRequestSent = 0x4000,
    BackupMade = 0x8000,
    CleanedEventPosted = 0x10000,
    SkipNextScan = 0x40000,
    ReportAllResources = 0x80000,
    MarkActionRequests = 0x100000,
};

/// The process that made a real-time access, for the engine's white-parent check. The texts are UTF-8.
struct KoraxParentProcessInfo {
    bool valid = false;
    bool caseSensitive = false;
    char imagePath[260] = {};
    char commandLine[8192] = {};
    Sha1Digest sha1{};
};

/// Belongs to one scan and its thread. Every plain pointer is borrowed; a copy borrows the same things.
struct KoraCallbackData {
    ParamStartScan* m_pParamStartScan = nullptr;
    JobType m_JobType = JobType::None;
    Flags<CallbackFlag> flags;
    std::int32_t passCount = 0;   ///< Engine scans of the object so far.
    char correlationId[37] = {};  ///< Empty when the scan has none.
    /// The XDR contexts of the scan, the current one last. The record may still point at an earlier one.
    std::vector<std::shared_ptr<const std::string>> xdrContexts;
    const WCHAR* subjectPath = nullptr;  ///< The scanned file; in a scan of a process, its image.
    std::uint32_t fileAttributes = 0;
    const OXEL_KoraProcessFileCallback* processFileCallback = nullptr;
    OXEL_KoraFeedbackCallback* feedbackCallback = nullptr;
    DetectionRecord* m_pKoraScanParameter = nullptr;
    std::int32_t restoreCount = 0;  ///< Backup versions that the restore engine has offered.
    Status restoreStatus{};
    bool isFirstScan = false;      ///< File scans start with true.
    bool memberTypeKnown = false;  ///< From the post-extract callback until the end of the next process-file call.
    std::uint32_t lastOpenError = 0;
    std::shared_ptr<OXEL_KoraxDeepScanData> m_pKoraxDeepScan;
    const KoraxParentProcessInfo* parentProcess = nullptr;
    KoraxSourceQuery* m_pKoraxSourceQuery = nullptr;
    KoraDesiredAccess sourceQueryAnswer;      ///< The engine keeps a pointer to it.
    ArchiveLayerTable* layerTable = nullptr;  ///< Null in a real-time scan.
    PmsResultBlock* pmsResult = nullptr;      ///< Of a process-memory scan, for the engine to fill.
};

}  // namespace oxel
