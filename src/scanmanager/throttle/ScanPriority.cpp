/*
 * Maps a requested priority level to a thread priority, a boost setting and a sleep time, and
 * applies them to the scanning thread. ApplyThreadPriority reports failure as a status, while
 * RestoreThreadPriority only logs it, so that giving the thread back goes as far as it can.
 */
#include "scanmanager/throttle/ScanPriority.h"

#include <windows.h>

#include <algorithm>

#include "platform/Log.h"
#include "scanmanager/scan/ScanControl.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/thread/ThreadPriority.h"

namespace oxel {
namespace {

constexpr uint64_t MAX_SLEEP_TIME_MS = 1000;

struct ThreadSettings {
    int priority;
    bool boostDisabled;
    uint64_t sleepFactor;  ///< Times the configured time to sleep.
};

ThreadSettings SettingsOf(uint16_t level) {
    switch (level) {
        case SCAN_PRIORITY_LOW:
            return {THREAD_PRIORITY_LOWEST, false, 4};
        case SCAN_PRIORITY_MEDIUM:
            return {THREAD_PRIORITY_BELOW_NORMAL, true, 1};
        default:
            return {THREAD_PRIORITY_NORMAL, true, 0};
    }
}

}  // namespace

Status ApplyThreadPriority(ScanControl& control, uint16_t level) {
    if (level == SCAN_PRIORITY_UNCHANGED) {
        return OXEL_SUCCESS;
    }
    const ThreadSettings settings = SettingsOf(level);
    // The product is formed in 64 bits and capped before the cast. With 300 ms configured, LOW
    // gives 1200, cut to 1000, and MEDIUM gives 300.
    const auto sleepTime = static_cast<uint32_t>(
        std::min(settings.sleepFactor * g_cSCMGSystemConfig.manualScanTimeToSleepMs, MAX_SLEEP_TIME_MS));
    LOG_TRACE << "[Thread priority] Set thread priority = " << settings.priority
              << " thread boost =" << settings.boostDisabled << " time to sleep =" << sleepTime;

    const HANDLE thread = control.threadHandle.Get();
    // The sleep time is stored only after both calls succeed; otherwise control.sleepTime keeps
    // its old value.
    if (MySetThreadPriority(thread, settings.priority, THREAD_PRIORITY_IDLE) &&
        SetThreadPriorityBoost(thread, settings.boostDisabled)) {
        control.sleepTime = sleepTime;
        return OXEL_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
        return OXEL_SUCCESS;
    }
    LOG_ERROR << "Get last error = " << error;
    return StatusFromWin32(error);
}

void RestoreThreadPriority(ScanControl& control) {
    if (!control.threadHandle) {
        return;
    }
    const HANDLE thread = control.threadHandle.Get();
    if (!MySetThreadPriority(thread, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_IDLE)) {
        const DWORD error = GetLastError();
        LOG_WARNING << "[Thread priority] MySetThreadPriority failed. GetLastError = " << error;
    }
    // Tried even if the priority could not be reset. TRUE switches the dynamic boost off, the same
    // setting that SettingsOf pairs with normal priority.
    if (!SetThreadPriorityBoost(thread, TRUE)) {
        const DWORD error = GetLastError();
        LOG_WARNING << "[Thread priority] Reset SetThreadPriorityBoost failed. GetLastError = " << error;
    }
}

}  // namespace oxel
