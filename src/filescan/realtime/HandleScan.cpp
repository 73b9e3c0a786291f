#include "filescan/realtime/HandleScan.h"

#include "callbacks/EngineContext.h"
#include "filescan/Requester.h"
#include "filescan/road/DoAction.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

void ActOnVerdict(FileScan& scan, bool isLastPass) {
    const bool decided = scan.data.flags.Has(CallbackFlag::ActionDecided);
    const PassAction action = ActionAfterPass(scan.record, scan.data.flags, decided, isLastPass);
    if (action == PassAction::GiveUpCleaning) {
        GiveUpCleaning(scan.record.result);
    }
    if (action != PassAction::None) {
        DoAction(scan.param, scan.record, &scan.result, scan.data);
    }
}

Status ScanWithRetry(FileScan& scan, const KoraScanHandleRequest& request) {
    Flags<CallbackFlag>& flags = scan.data.flags;
    const int limit = g_cSCMGSystemConfig.recursiveCleanLimit;
    Status status = OXEL_SUCCESS;
    for (int pass = 0; pass <= limit; ++pass) {
        scan.data.passCount = pass + 1;
        scan.data.isFirstScan = pass == 0;
        flags.Clear({CallbackFlag::RescanAfterClean, CallbackFlag::ActionDecided, CallbackFlag::CloudRescanNeeded});
        const Status call = scan.param.engine->CallFunc(CMD_KORA_ENG_SCAN_HANDLE, &request, &scan.result);
        ActOnVerdict(scan, pass == limit);

        if (flags.Has(CallbackFlag::CloudRescanNeeded)) {
            scan.skyqRescan = true;
            break;
        }
        status = EngineStatus(call, scan.result.status);
        if (Failed(status) || !flags.Has(CallbackFlag::RescanAfterClean)) {
            break;
        }
    }
    return status;
}

}  // namespace

Status ScanByHandle(FileScan& scan, const RawEvent& access) {
    KoraScanHandleRequest request{.context = scan.param.engineContext,
                                  .file = scan.param.item->file.handle,
                                  .path = scan.Path(),
                                  .callbackData = &scan.data};
    if (access.uiIoBufferSize != 0 && access.pucIoBuffer != nullptr) {
        request.bufferSize = access.uiIoBufferSize;
        request.buffer = access.pucIoBuffer;
    }

    const std::optional<Requester> requester = KnownRequester(access.threadId, access.processId);
    const RequesterScope asRequester(requester, SCAN_FILE_REVERT_FAILURE);
    if (requester) {
        scan.record.flag.Set(RecordFlag::Impersonated);
        request.flags.Set(KoraScanFlag::Impersonated);
    }
    return ScanWithRetry(scan, request);
}

}  // namespace oxel
