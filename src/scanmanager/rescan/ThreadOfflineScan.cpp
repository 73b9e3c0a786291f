#include "scanmanager/rescan/ThreadOfflineScan.h"

#include <utility>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

/// How long the thread sleeps when it has nothing to do, or cannot do it.
constexpr DWORD IDLE_PERIOD_MS = 3000;

void LogQueued(const WString& path, std::uint32_t retries) {
    LOG_TRACE << "*add to offline queue: " << path << ", counter = " << retries;
}

}  // namespace

ThreadOfflineScan::ThreadOfflineScan(Status& status, PluginInterfaceOrganizer* organizer, SkyqScanMode& scanMode,
                                     std::uint32_t maxRetryCount)
    : ThreadBase(status, IDLE_PERIOD_MS), m_organizer(organizer), m_scanMode(scanMode), m_maxRetryCount(maxRetryCount) {
    if (Failed(status)) {
        LOG_ERROR << "Failed to create offline scan thread!";
        return;
    }
    Start();
}

ThreadOfflineScan::~ThreadOfflineScan() {
    Stop();
}

bool ThreadOfflineScan::AddToQueue(const WString& path, const TaskRecord& task, bool fromOfflineRescan) {
    std::scoped_lock lock(m_mutex);
    const auto found = m_tasks.find(path);
    if (found == m_tasks.end()) {
        std::list<WString> place{path};  // Allocated first, so that a failure leaves the map and the order in step.
        m_tasks.emplace(path, RescanTask{.record = task, .place = place.begin()});
        m_order.splice(m_order.end(), place);
        LogQueued(path, 0);
        return true;
    }

    RescanTask& queued = found->second;
    if (!fromOfflineRescan) {
        queued.retries = 0;
    } else if (queued.retries < m_maxRetryCount) {
        if (++queued.retries != m_maxRetryCount) {
            m_order.splice(m_order.end(), m_order, queued.place);
        }
        LogQueued(path, queued.retries);
    }
    const bool wasAwaitingReplay = std::exchange(queued.awaitsReplay, true);
    return !wasAwaitingReplay && queued.retries != m_maxRetryCount;
}

/// Keeps a file that failed again and has retries left.
void ThreadOfflineScan::RemoveFromQueue(const WString& path) {
    std::scoped_lock lock(m_mutex);
    const auto found = m_tasks.find(path);
    if (found == m_tasks.end() || (found->second.awaitsReplay && found->second.retries != m_maxRetryCount)) {
        return;
    }
    LOG_TRACE << "remove from offline queue: " << path << ", counter = " << found->second.retries;
    m_order.erase(found->second.place);
    m_tasks.erase(found);
}

bool ThreadOfflineScan::IsInQueue(WStringView path) const {
    std::scoped_lock lock(m_mutex);
    return !m_tasks.empty() && (m_tasks.contains(path) || m_tasks.contains(WString(LONG_PATH_PREFIX).append(path)) ||
                                m_tasks.contains(RescanPath(path)));
}

void ThreadOfflineScan::SetSuspended(bool suspended) {
    std::scoped_lock lock(m_mutex);
    m_suspended = suspended;
}

void ThreadOfflineScan::Run(bool timedOut) {
    if (timedOut) {
        SetWaitPeriod(IDLE_PERIOD_MS);
        ProcessRescanTasks();
    }
}

void ThreadOfflineScan::ProcessRescanTasks() {
    m_scanMode.Query();
    if (m_scanMode.IsOffline()) {
        return;
    }
    std::optional<PendingScanRequest> replay = NextReplay();
    if (!replay) {
        return;
    }
    const PluginInterfaceClass flow(m_organizer, ID_INTERFACE_MANUAL_SCAN_FLOW);
    if (!flow.IsAcquired()) {
        return;
    }

    BeginReplay(replay->path);
    SetWaitPeriod(g_cSCMGSystemConfig.manualScanTimeToSleepMs);
    LOG_TRACE << "Start to rescan file: " << replay->path;
    if (Failed(flow.CallFunc(replay->task.command, &replay->task))) {
        LOG_ERROR << "ScanManager::ProcessRescanTasks fail to call manual scan flow!";
    }
    RemoveFromQueue(replay->path);
}

std::optional<PendingScanRequest> ThreadOfflineScan::NextReplay() const {
    std::scoped_lock lock(m_mutex);
    if (m_suspended) {
        LOG_DETAIL << "[ADK] Offline Scan is suspended. Size of Offline Scan queue = " << m_tasks.size();
    }
    if (m_suspended || m_order.empty()) {
        return std::nullopt;
    }
    return PendingScanRequest{m_tasks.at(m_order.front()).record, m_order.front()};
}

void ThreadOfflineScan::BeginReplay(const WString& path) {
    std::scoped_lock lock(m_mutex);
    m_tasks.at(path).awaitsReplay = false;
}

Status ThreadOfflineScan::SaveRescanFile() const {
    // A platform that has let go of its task manager is too far into its shut-down to store anything.
    const PluginInterfaceClass taskManager(m_organizer, ID_INTERFACE_TASK_MANAGER);
    if (!taskManager.IsAcquired()) {
        return OXEL_ERR_FAIL;
    }

    OXEL_DataHandleWrapper list = MakeSavedList();
    {
        std::scoped_lock lock(m_mutex);
        for (const auto& [path, task] : m_tasks) {
            AppendSavedTask(list, task.record);
            LOG_TRACE << "Save rescan file to disk: " << path;
        }
    }
    const std::uint64_t count = CountSavedTasks(list);
    LOG_TRACE << "rescan count = " << count;

    Status status = OXEL_SUCCESS;
    OXEL_ConfigHelper config(m_organizer, status);
    if (Failed(status)) {
        return status;
    }
    Status keyStatus = OXEL_ERR_FAIL;
    std::ignore = config.AddSubmit(OXEL_CFG_SCMGR_RESCAN_TASKS, list, keyStatus);
    // Not the key that its name suggests, but the one under which the platform looks for the count.
    status = config.AddSubmit(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, count, keyStatus);
    std::ignore = config.Submit();
    return status;
}

}  // namespace oxel
