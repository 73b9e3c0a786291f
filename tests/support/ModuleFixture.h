// Drives the module through its ten exports, as a host would.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/module/PluginModule.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/module/ScanProgress.h"
#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/scan/HandlerTable.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "support/Checkpoint.h"
#include "support/Fixture.h"
#include "support/ScanTask.h"

namespace oxel::test {

/// A scan that runs on a thread of its own. Declare it after its task.
class BackgroundScan {
public:
    explicit BackgroundScan(ScanTask& task);

    /// Stops a scan that a failed test has left running.
    ~BackgroundScan();

    /// Waits for the scan's end.
    Status Result() { return m_result.get(); }

private:
    std::string m_trackingId;
    std::future<Status> m_result;
};

/// Set the configuration and script the siblings, call `StartModule`, and scan. The module is unloaded after the test.
///
/// The command registry, the event processor, the task manager and the report sink are there from the beginning, as
/// scripts that accept everything; so is the module's own interface. Every other sibling is missing until it is added.
class ModuleFixture : public Fixture {
public:
    ModuleFixture();

    /// Takes the module from its first export to the start notification, and fails the test if it refuses.
    void StartModule();

    /// The same in two steps, for a test of the start notification itself.
    void LoadModule();
    static Status Notify(Notification id) { return Plugin_Interface_OnNotify(id, nullptr, nullptr); }

    /// The stop notification and the two last exports. The module may be started again afterwards.
    static void UnloadModule();

    static Status Call(CommandId command, const void* in, void* out = nullptr);

    /// Runs a scan to its end.
    static Status Scan(ScanTask& task) { return Call(CMD_SCAN_MANAGER_START_SCAN, &task.Bind()); }
    static Status Scan(ScanTask&& task) { return Scan(task); }

    static Status StopScan(std::string_view id = TRACKING_ID) { return Control(CMD_SCAN_MANAGER_STOP, id); }
    static Status PauseScan(std::string_view id = TRACKING_ID) { return Control(CMD_SCAN_MANAGER_PAUSE, id); }
    static Status ResumeScan(std::string_view id = TRACKING_ID) { return Control(CMD_SCAN_MANAGER_RESUME, id); }
    static Status Control(CommandId command, std::string_view trackingId,
                          const OXEL_DataHandleWrapper& message = OXEL_DataHandleWrapper::Null());

    static Status SendEvent(std::uint32_t eventId,
                            const OXEL_DataHandleWrapper& message = OXEL_DataHandleWrapper::Null());

    // Store a setting, and tell the running module of it.
    void ChangeSetting(ConfigKey key, const auto& value) {
        Config().Set(key, value);
        EXPECT_EQ(SendEvent(EVENT_ID_SYSTEM_CONFIG_CHANGE, Config().ChangeMessage({key})), OXEL_SUCCESS);
    }
    void ChangeScanOption(std::string_view contextId, ConfigKey key, const auto& value) {
        Config().Set(contextId, key, value);
        EXPECT_EQ(SendEvent(EVENT_ID_SCAN_CONFIG_CHANGE, Config().ChangeMessage(contextId, {key})), OXEL_SUCCESS);
    }

    /// The progress reports that have reached the sink. A scan's last report overtakes those that were still unsent,
    /// so only that one is sure to be here; `WaitForProgress` in a script lets an earlier one through.
    std::vector<ScanProgress> ProgressReports(std::string_view trackingId = TRACKING_ID) const;
    ScanProgress LastProgress(std::string_view trackingId = TRACKING_ID) const;
    [[nodiscard]] bool WaitForProgress(WStringView currentObject) const;

    /// The tasks that the module has given to the task manager.
    const Recording<TaskRecord>& AddedTasks() const { return *m_addedTasks; }

    /// Before `StartModule`: a script scans the items of this type, in place of the module's own handler.
    void ScriptHandler(ScanType type, std::function<Status(ParamStartScan&)> script);
    void SetHandlerFactory(ScanType type, HandlerFactory factory) { m_factories[type] = std::move(factory); }

protected:
    /// Runs while a derived fixture's siblings still exist.
    void TearDown() override { UnloadModule(); }

private:
    struct SeenReport {
        std::string trackingId;  ///< Empty for a report that is not about progress.
        ScanProgress progress;
    };

    std::map<ScanType, HandlerFactory> m_factories;
    const Recording<SeenReport>* m_reports;
    const Recording<TaskRecord>* m_addedTasks;
};

}  // namespace oxel::test
