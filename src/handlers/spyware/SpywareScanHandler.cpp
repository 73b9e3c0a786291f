/*
 * Runs one spyware scan through the PELO engine: acquire the engine, set up a scan context, scan,
 * report the items, release. The context lives on the stack of StartScan() while the engine holds
 * a pointer to it, so each path after a successful set-up must release it before StartScan()
 * returns.
 */
#include "handlers/spyware/SpywareScanHandler.h"

#include <tuple>

#include "handlers/common/ScanTracking.h"
#include "handlers/spyware/SpywareReports.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"

namespace oxel {
namespace {

// Any status that Succeeded() accepts comes back as OXEL_SUCCESS. A failure is logged and returned
// unchanged.
Status Send(const PluginInterfaceClass& engine, CommandId command, const void* in, const char* operation,
            const char* commandName) {
    const Status status = engine.CallFunc(command, in);
    if (Succeeded(status)) {
        return OXEL_SUCCESS;
    }
    LOG_ERROR << "SpywareScanHandler::" << operation << "(): Fail to call extEnginePELO CallFunc(), ID: " << commandName
              << ", Error code: " << status;
    return status;
}

}  // namespace

Status SpywareScanHandler::StartScan(ParamStartScan& param) {
    // Not put into the parameter: the action setting needs the virus-scan engine that is there.
    const PluginInterfaceClass engine(m_organizer, ID_INTERFACE_PELO_ENGINE);
    if (!engine.IsAcquired()) {
        return OXEL_SUCCESS;  // The engine is optional.
    }
    PeloCallbackContext context{.param = param};
    if (const Status status = InitPelo(engine, context); Failed(status)) {
        return status;
    }
    // Declared after the engine and the context, so it runs while both still exist. It covers a
    // failed scan, whose status is the one returned.
    ScopeExit release([&] { std::ignore = DeinitPelo(engine, context); });
    if (const Status status = ScanAndReport(engine, context); Failed(status)) {
        return status;
    }
    // Dismissed first, or the context would be released twice. The explicit call lets the status
    // of the release count.
    release.Dismiss();
    return UnlessStopped(*param.control, DeinitPelo(engine, context));
}

Status SpywareScanHandler::InitPelo(const PluginInterfaceClass& engine, PeloCallbackContext& context) {
    context.handler = this;
    TaskRecord& task = context.param.Task();
    const PeloInitRequest request{.request = &task, .trackingId = task.trackingId, .context = &context};
    if (const Status status = Send(engine, PELO_INIT_SCAN_CONTEXT, &request, "InitPelo", "PELO_INIT_SCAN_CONTEXT");
        Failed(status)) {
        return status;
    }
    // The engine receives an untyped pointer, so the conversion to the interface type has to
    // happen here.
    const SpywareProcCallback* callback = &m_callback;
    if (const Status status = Send(engine, PELO_SET_SCAN_CALLBACK, callback, "InitPelo", "PELO_SET_SCAN_CALLBACK");
        Failed(status)) {
        std::ignore = DeinitPelo(engine, context);  // The engine holds a pointer to the context.
        return status;
    }
    context.param.control->engineKind = EngineKind::Spyware;
    return OXEL_SUCCESS;
}

Status SpywareScanHandler::DeinitPelo(const PluginInterfaceClass& engine, PeloCallbackContext& context) {
    context.param.control->engineKind = EngineKind::None;
    context.handler = nullptr;
    // The tracking id itself is the in argument here, not a record that holds it.
    return Send(engine, PELO_RELEASE_SCAN_CONTEXT, context.param.Task().trackingId, "DeinitPelo",
                "PELO_RELEASE_SCAN_CONTEXT");
}

Status SpywareScanHandler::ScanAndReport(const PluginInterfaceClass& engine, PeloCallbackContext& context) const {
    ParamStartScan& param = context.param;
    ScanActionSetting setting{.action = ActionCode::Unset, .cookieAction = ActionCode::Unset};
    std::ignore = GetScanActionSetting(m_organizer, param, setting);  // What cannot be read keeps its preset.
    // The engine's context leads to this same parameter, so both values are in place before the
    // scan starts.
    param.progressBase = ProgressOf(*param.control);
    param.progressSpan = RemainingProgress(param);

    const PeloScanRequest request{
        .cleanSpyware = setting.actionNeeded, .cleanCookies = setting.cookieActionNeeded, .backup = setting.backupFlag};
    // Called directly rather than through Send(), so a failed scan is returned without a log line
    // here.
    const Status status = engine.CallFunc(PELO_SCAN, &request);
    if (Succeeded(status)) {
        ReportSpywareItems(engine, context, setting);
    }
    return status;
}

}  // namespace oxel
