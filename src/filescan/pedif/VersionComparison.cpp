/*
 * Runs one enumeration of backup versions and compares the scanned file with each version it is
 * handed. The restore engine calls KrbEnumVersionCallBackFunc, which has the I/O plug-in compare
 * the two files; the plug-in delivers through CopyFeedbackItem into the shared PeDifContext, and
 * CompareVersion reads the outcome from there. Everything passed along is borrowed from the stack,
 * so both kinds of callback must be over when the CallFunc that led to them returns.
 */
#include "filescan/pedif/VersionComparison.h"

#include <tuple>

#include "callbacks/CallbackGuard.h"
#include "callbacks/record/RecordTexts.h"
#include "filescan/PlainPath.h"
#include "filescan/pedif/LfaIoCallbacks.h"
#include "filescan/pedif/Stopwatch.h"
#include "filescan/restore/KrbRestore.h"
#include "platform/Log.h"
#include "platform/abi/engines/KrbEngine.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {

// What the enumeration hands back to its callback. It owns nothing but the stopwatch and is valid
// only while CompareWithBackupVersions runs.
struct KrbEnumUserData {
    FileScan& scan;
    std::uint32_t processId;
    const WCHAR* path;  ///< Of the scanned file.
    PeDifContext& context;
    Stopwatch stopwatch{};
};

namespace {

/// The one answer of both callbacks, whatever happens in them.
constexpr std::int32_t GO_ON = 0;

std::int32_t CopyFeedbackItem(const PeDifResultItem* item, PeDifContext* context) noexcept {
    if (item == nullptr || context == nullptr || item->kind != PeDifItemKind::Result || item->result == nullptr) {
        return GO_ON;
    }
    const PeDifResult& delivered = *item->result;
    context->result = delivered;
    // The feedback bytes are not the context's own, so the stored result must not go on pointing
    // at them. AddItem below makes a copy from `delivered`, which still has the pointer.
    context->result.feedbackSize = 0;
    context->result.feedback = nullptr;
    // Copying the bytes may run out of memory. The result is stored by then, so such a failure
    // costs only the feedback item.
    return GuardCallback("CopyFeedbackItem", GO_ON, [&] {
        if (delivered.flags.Has(PeDifFlag::SendFeedback) && delivered.feedback != nullptr &&
            delivered.feedbackSize != 0) {
            context->feedback.AddItem({delivered.feedback, delivered.feedbackSize});
        }
        return GO_ON;
    });
}

void Compare(KrbEnumUserData& query, const WCHAR* basePath) {
    LOG_TRACE << "Base file: " << basePath;
    LOG_TRACE << "Modified file: " << query.path;
    const ParamStartScan& param = query.scan.param;
    CLFAIoObject base(param.lfa, basePath, LfaMode::LockOnCertainErrors);
    query.stopwatch.Lap("IoPlugin open file time: ");
    CLFAIoObject modified(param.lfa, query.path, LfaMode::LockOnCertainErrors);
    query.stopwatch.Lap("IoPlugin open file time: ");

    // Files and tables are locals of this function, so the plug-in may use them only until its
    // CallFunc returns.
    LfaIoCallbacks baseIo = LfaIoCallbacksOf(base);
    LfaIoCallbacks modifiedIo = LfaIoCallbacksOf(modified);
    const PeDifCompareRequest request{.request = &param.Task(),
                                      .baseFile = &baseIo,
                                      .modifiedFile = &modifiedIo,
                                      .onResult = &CopyFeedbackItem,
                                      .context = &query.context,
                                      .processId = query.processId,
                                      .modifiedPath = query.path};
    // The outcome is not taken from the status: it arrives through CopyFeedbackItem and is read
    // from the context afterwards.
    std::ignore = param.ioPlugin->CallFunc(CMD_IO_PLUGIN_PEDIF_COMPARE, &request);
    query.stopwatch.Lap("PeDif compare time: ");

    if (const WStringView name = FieldText(query.context.result.detectionName); !name.empty()) {
        LOG_TRACE << name << " detected.";
    }
}

// Must follow Compare, which supplies the detection name. A later version without a finding
// replaces the context's result, but does not undo what is written to the record here.
void RecordFinding(const KrbEnumUserData& query) {
    const ParamStartScan& param = query.scan.param;
    DetectionRecord& record = query.scan.record;
    record.tScanTime = _time64(nullptr);
    record.threat.type = ThreatType::Virus;
    SetFieldText(record.threat.wszName, FieldText(query.context.result.detectionName));

    record.resource.nType = ResourceType::File;
    record.resource.flags.Set(ResourceFlag::Cleanable);
    record.resource.pwszLocation = query.path;
    record.resource.request = &param.Task();
    GetUserSidByProcessThreadId(param.ioPlugin->Organizer(), record, nullptr);

    record.result.layer = 0;
    record.result.callbackId = KoraCallbackId{ToUnderlying(record.result.callbackId) + 1};
    record.result.SetOutcome(ActionCode::Clean, OXEL_SUCCESS, ActionCode::Clean);
}

void CompareVersion(KrbEnumUserData& query, const WCHAR* basePath, std::uint32_t* found) {
    query.stopwatch.Lap("Krb query time: ");
    Compare(query, basePath);

    auto& [result, feedback] = query.context;
    // Feedback depends on its flag alone, so a comparison can be reported without being a finding.
    // Files are kept only within this branch, after DescribeFiles has set the size that KeepFiles
    // logs.
    if (result.flags.Has(PeDifFlag::SendFeedback)) {
        feedback.DescribeFiles(basePath, query.path);
        if (result.flags.Has(PeDifFlag::AttachFiles)) {
            feedback.KeepFiles(basePath, query.path);
        }
    }
    // The record is changed only if the restore engine can be told as well. Without `found` it
    // stays as it was.
    if (result.IsFinding() && found != nullptr) {
        *found = 1;
        RecordFinding(query);
    }
    // Leaves the work above out of the next "Krb query time", which then covers just the engine's
    // way to the next version.
    query.stopwatch.Restart();
}

// `*found` is cleared first, so a missing argument, or an exception before a finding, reads as no
// finding. The answer is GO_ON even then, so that one bad version does not keep the others from
// being compared.
std::int32_t KrbEnumVersionCallBackFunc(std::uint64_t, const WCHAR* baseFile, KrbEnumUserData* userData,
                                        std::uint32_t* found) noexcept {
    LOG_TRACE << "==> KrbEnumVersionCallBackFunc";
    if (found != nullptr) {
        *found = 0;
    }
    if (baseFile == nullptr) {
        LOG_ERROR << "pwszFileName is NULL.";
    } else if (userData == nullptr) {
        LOG_ERROR << "pUserData is NULL.";
    } else {
        GuardCallback("KrbEnumVersionCallBackFunc", GO_ON, [&] {
            CompareVersion(*userData, baseFile, found);
            return GO_ON;
        });
    }
    LOG_TRACE << "<== KrbEnumVersionCallBackFunc";
    return GO_ON;
}

}  // namespace

void CompareWithBackupVersions(FileScan& scan, std::uint32_t processId, PeDifContext& context) {
    const PlainPath path(scan.Path());
    KrbEnumUserData userData{scan, processId, path.CStr(), context};
    const KrbEnumRequest request{.path = path.CStr(),
                                 .request = scan.record.resource.request,
                                 .callback = &KrbEnumVersionCallBackFunc,
                                 .userData = &userData};
    LOG_TRACE << "Krb query, file path = " << path.View();

    const PluginInterfaceClass& restoreEngine = *scan.param.restoreEngine;
    FlushKrbEvents(restoreEngine);
    // The callbacks run inside this call, while `path` and `userData` are still alive. If the
    // engine has no version to offer, none runs and the context stays as the caller passed it.
    if (const Status status = restoreEngine.CallFunc(OXEL_KRB_ENUMERATE_BACKUP_VERSION_LIST, &request);
        Failed(status)) {
        LOG_ERROR << "Fail to call extEngineKrb.dll CallFunc(), ID: OXEL_KRB_ENUMERATE_BACKUP_VERSION_LIST, "
                     "Error code: "
                  << status;
    }
}

}  // namespace oxel
