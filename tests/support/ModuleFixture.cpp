#include "support/ModuleFixture.h"

#include <memory>
#include <stdexcept>

#include "platform/abi/services/ReportSink.h"
#include "platform/abi/services/TaskManager.h"
#include "scanmanager/ScanManager.h"
#include "standin/siblings/ProgressReader.h"

namespace oxel::test {
namespace {

class ScriptedHandler final : public ScanHandler {
public:
    ScriptedHandler(PluginInterfaceOrganizer* organizer, std::function<Status(ParamStartScan&)> script)
        : ScanHandler(HandlerId::File, organizer), m_script(std::move(script)) {}

private:
    Status StartScan(ParamStartScan& param) override { return m_script(param); }

    std::function<Status(ParamStartScan&)> m_script;
};

}  // namespace

BackgroundScan::BackgroundScan(ScanTask& task)
    : m_trackingId(task.task.TrackingId()),
      m_result(std::async(std::launch::async, [&task] { return ModuleFixture::Scan(task); })) {}

BackgroundScan::~BackgroundScan() {
    if (m_result.valid()) {
        std::ignore = ModuleFixture::StopScan(m_trackingId);
    }
}

ModuleFixture::ModuleFixture() {
    Script(ID_INTERFACE_COMMAND_REGISTRY);
    Script(ID_INTERFACE_EVENT_PROCESSOR);
    m_addedTasks = &Script(ID_INTERFACE_TASK_MANAGER).Record<TaskRecord>(CMD_ADD_TASK);
    m_reports = &Script(ID_INTERFACE_REPORT).Record<ReportRequest>(CMD_REPORT_MESSAGE, [](const ReportRequest& report) {
        std::optional<ScanProgress> progress = standin::ReadScanProgress(report.record->data);
        if (!progress) {
            return SeenReport{};
        }
        const auto& context = *static_cast<const ProgressReportContext*>(report.context);
        return SeenReport{std::string(FieldText(context.trackingId)), std::move(*progress)};
    });

    static class : public standin::Sibling {
        Status CallFunc(CommandId command, void* in, void* out) override { return Call(command, in, out); }
    } module;
    Organizer()->Register(ID_INTERFACE_SCAN_MANAGER, module);
}

void ModuleFixture::LoadModule() {
    ASSERT_EQ(Plugin_Interface_Initialize(Organizer()), OXEL_SUCCESS);
    for (const auto& [type, factory] : m_factories) {
        g_pScanManager->SetHandlerFactory(type, factory);
    }
    ASSERT_EQ(Plugin_Interface_PostInitialize(), OXEL_SUCCESS);
}

void ModuleFixture::StartModule() {
    LoadModule();
    ASSERT_EQ(Notify(Notification::Start), OXEL_SUCCESS);
}

void ModuleFixture::UnloadModule() {
    std::ignore = Notify(Notification::Stop);
    std::ignore = Plugin_Interface_PreUninitialize();
    std::ignore = Plugin_Interface_Uninitialize();
}

Status ModuleFixture::Call(CommandId command, const void* in, void* out) {
    return Plugin_Interface_CallFunc(Plugin_Interface_QueryInterface(SCAN_MANAGER_INTERFACE_ID), command,
                                     const_cast<void*>(in), out);
}

Status ModuleFixture::Control(CommandId command, std::string_view trackingId, const OXEL_DataHandleWrapper& message) {
    TrackingCommand block{.message = message.Handle()};
    SetFieldText(block.trackingId, trackingId);
    return Call(command, &block);
}

Status ModuleFixture::SendEvent(std::uint32_t eventId, const OXEL_DataHandleWrapper& message) {
    const PlatformEvent event{.eventId = eventId, .message = message.Handle()};
    return Call(CMD_POST_EVENT, &event);
}

std::vector<ScanProgress> ModuleFixture::ProgressReports(std::string_view trackingId) const {
    std::vector<ScanProgress> reports;
    for (SeenReport& report : m_reports->All()) {
        if (!trackingId.empty() && report.trackingId == trackingId) {
            reports.push_back(std::move(report.progress));
        }
    }
    return reports;
}

ScanProgress ModuleFixture::LastProgress(std::string_view trackingId) const {
    const std::vector<ScanProgress> reports = ProgressReports(trackingId);
    if (reports.empty()) {
        throw std::out_of_range("The scan has reported no progress.");
    }
    return reports.back();
}

bool ModuleFixture::WaitForProgress(WStringView currentObject) const {
    return m_reports->WaitForMatch(
        [=](const SeenReport& seen) { return seen.progress.currentObject == currentObject; });
}

void ModuleFixture::ScriptHandler(ScanType type, std::function<Status(ParamStartScan&)> script) {
    SetHandlerFactory(type, [script = std::move(script)](PluginInterfaceOrganizer* organizer) {
        return std::make_unique<ScriptedHandler>(organizer, script);
    });
}

}  // namespace oxel::test
