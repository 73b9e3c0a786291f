/*
 * Opens a scan context in the engine, registers callbacks with it and closes it, all through one
 * send routine that merges the call's status with the engine's answer. The reply to the opening
 * command supplies the handle that registrations and the closing command carry, so opening comes
 * first. Closing clears the state it acts on before it sends anything, so the destructor can
 * follow an explicit close.
 */
#include "callbacks/EngineContext.h"

#include <utility>

#include "platform/Log.h"

namespace oxel {
namespace {

// An unlisted command yields an empty view, so its log line shows a blank ID.
std::string_view CommandName(CommandId command) {
    switch (command) {
        case CMD_KORA_ENG_INITIALIZE_CONTEXT:
            return "CMD_KORA_ENG_INITIALIZE_CONTEXT";
        case CMD_KORA_ENG_DEINITIALIZE_CONTEXT:
            return "CMD_KORA_ENG_DEINITIALIZE_CONTEXT";
        case CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK:
            return "CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK";
        case CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK:
            return "CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK";
        case CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK:
            return "CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK";
        case CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK:
            return "CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK";
        case CMD_KORA_ENG_SET_FEEDBACK_CALLBACK:
            return "CMD_KORA_ENG_SET_FEEDBACK_CALLBACK";
        case CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK:
            return "CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK";
        default:
            return {};
    }
}

}  // namespace

KoraContextOptions BasicContextOptions(const ScanControl& control) {
    return {.trackingId = control.task->trackingId, .hasRequestOptions = 1, .request = control.task};
}

KoraContextOptions RequestContextOptions(const ScanControl& control) {
    KoraContextOptions options = BasicContextOptions(control);
    options.isCloudRescan = control.task->IsRescan();
    options.scanFlags = control.uiScanFlags;
    return options;
}

// Only the address is kept, and Close() writes through it, so the control must live until the
// context is closed.
void EngineContext::ReceiveStopsOf(ScanControl& control) {
    control.engineKind = EngineKind::VirusScan;
    m_stoppableScan = &control;
}

Status EngineContext::Close() {
    // Done before the check below, so the scan is released even when there is no context to close.
    if (ScanControl* control = std::exchange(m_stoppableScan, nullptr)) {
        control->engineKind = EngineKind::None;
    }
    // Cleared before sending: a close that fails is not tried again by the destructor.
    if (!std::exchange(m_mustClose, false)) {
        return OXEL_SUCCESS;
    }
    const KoraContext handle = std::exchange(m_reply.context, 0);
    Status answer{};
    const Status status = Send(CMD_KORA_ENG_DEINITIALIZE_CONTEXT, &handle, &answer, answer);
    if (Failed(status)) {
        LogFailure("DeInitKora", CMD_KORA_ENG_DEINITIALIZE_CONTEXT, {}, status);
    }
    return status;
}

Status EngineContext::CloseAfter(Status scanStatus) {
    const Status closed = Close();
    return Failed(scanStatus) ? scanStatus : closed;
}

Status EngineContext::Initialize(const KoraContextOptions& options) {
    // A handle left from an earlier opening would otherwise count as this one's in the test below.
    m_reply = {};
    const Status status = Send(CMD_KORA_ENG_INITIALIZE_CONTEXT, &options, &m_reply, m_reply.status);
    // A failed opening that still returned handle 7 must be closed; one that returned 0 is closed
    // only if the profile asks for it.
    m_mustClose = Succeeded(status) || Handle() != 0 || m_profile.closesNullHandle;
    if (Failed(status)) {
        LogFailure("InitKora", CMD_KORA_ENG_INITIALIZE_CONTEXT, m_profile.openFailureText, status);
    }
    return status;
}

Status EngineContext::SendRegistration(CommandId command, const void* registration,
                                       std::string_view failureText) const {
    Status answer{};
    const Status status = Send(command, registration, &answer, answer);
    if (Failed(status)) {
        LogFailure("InitKora", command, failureText, status);
    }
    return status;
}

/// `answer` lies within `out`.
Status EngineContext::Send(CommandId command, const void* in, void* out, const Status& answer) const {
    if (m_engine == nullptr || !m_engine->IsAcquired()) {
        return OXEL_SUCCESS;
    }
    const Status call = m_engine->CallFunc(command, in, out);
    // The answer is read only now, through the reference, because the call may have just written
    // it. A failed call with a succeeding answer gives the call's status.
    const Status status = EngineStatus(call, answer);
    return Failed(status) ? status : OXEL_SUCCESS;
}

void EngineContext::LogFailure(std::string_view operation, CommandId command, std::string_view text,
                               Status status) const {
    if (!text.empty()) {
        LOG_ERROR << text << status;
        return;
    }
    LOG_ERROR << m_profile.owner << operation
              << "(): Fail to call extEngineKORA CallFunc(), ID: " << CommandName(command)
              << ", Error code: " << status;
}

}  // namespace oxel
