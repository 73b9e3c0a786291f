#include "scanmanager/settings/ScanManagerSystemCfg.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "platform/Log.h"
#include "scanmanager/filters/PathServices.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr uint32_t COMPRESS_SCAN_ON_EVERY_ACCESS = 3;
constexpr uint32_t MIN_JOURNAL_TIMEOUT_MINUTES = 5;
constexpr uint32_t MAX_ASYNC_SCAN_ACTION_DELAY_MS = 3000;

/// Expands each entry and makes it absolute. One that cannot be expanded to a full path, or then does not fit
/// MAX_PATH, is dropped.
std::vector<WString> ParseSnakePaths(const WString& list) {
    std::vector<WString> entries;
    SplitString(list, entries, TEXT(";"));

    std::vector<WString> paths;
    for (const WString& entry : entries) {
        WString expanded;
        // A variable left unexpanded or empty would make the entry name a place below the current folder.
        if (!GetFullEnvVarString(entry, expanded, true) && !IsFullWindowsPath(expanded)) {
            LOG_ERROR << "The path " << entry << " cannot be expanded. It is dropped.";
            continue;
        }
        WCHAR absolute[MAX_PATH] = {};
        if (_wfullpath(absolute, expanded.c_str(), MAX_PATH) != nullptr) {
            paths.emplace_back(absolute);
        }
    }
    return paths;
}

}  // namespace

ScanManagerSystemCfg g_cSCMGSystemConfig;

void ResetSystemConfig() {
    g_cSCMGSystemConfig.Reset();
}

void ScanManagerSystemCfg::Reset() {
    static_cast<SystemSettings&>(*this) = SystemSettings{};
    m_totalFileScanCount = MIN_TOTAL_FILE_SCAN_COUNT;
    m_compressScanMode = 0;
    m_journalTimeoutMinutes = DEFAULT_JOURNAL_TIMEOUT_MINUTES;
    m_asyncScanActionDelayMs = DEFAULT_ASYNC_SCAN_ACTION_DELAY_MS;
    Replace(m_journalTestPath, {});
    Replace(m_rescueDiskLogFolder, {});
    Replace(m_snakeExclusions.folders, {});
    Replace(m_snakeExclusions.files, {});
    Replace(m_snakeExclusions.extensions, {});
}

template <class T>
void ScanManagerSystemCfg::Replace(T& field, T value) {
    const std::scoped_lock lock(m_lock);
    field.swap(value);
}

void ScanManagerSystemCfg::UpdateTotalFileScanCount(uint64_t count) {
    if (count > MIN_TOTAL_FILE_SCAN_COUNT) {
        m_totalFileScanCount = count;
    }
}

void ScanManagerSystemCfg::SetCompressScanMode(uint32_t configured) {
    m_compressScanMode = configured != 0 ? COMPRESS_SCAN_ON_EVERY_ACCESS : 0;
}

void ScanManagerSystemCfg::SetJournalTimeout(uint32_t minutes) {
    if (minutes < MIN_JOURNAL_TIMEOUT_MINUTES) {
        LOG_WARNING << "Journal timeout value " << minutes << " min is too small, change to "
                    << MIN_JOURNAL_TIMEOUT_MINUTES;
    }
    m_journalTimeoutMinutes = std::max(minutes, MIN_JOURNAL_TIMEOUT_MINUTES);
}

void ScanManagerSystemCfg::SetAsyncScanActionDelay(uint32_t milliseconds) {
    m_asyncScanActionDelayMs = std::min(milliseconds, MAX_ASYNC_SCAN_ACTION_DELAY_MS);
}

WString ScanManagerSystemCfg::GetJournalTestPath() const {
    const std::shared_lock lock(m_lock);
    return m_journalTestPath;
}

void ScanManagerSystemCfg::SetJournalTestPath(const WString& path) {
    Replace(m_journalTestPath, path);
}

WString ScanManagerSystemCfg::GetRescueDiskLogFolder() const {
    const std::shared_lock lock(m_lock);
    return m_rescueDiskLogFolder;
}

void ScanManagerSystemCfg::SetRescueDiskLogFolder(const WString& folder) {
    Replace(m_rescueDiskLogFolder, folder);
}

void ScanManagerSystemCfg::SetSnakeExcludedFolders(const WString& list) {
    Replace(m_snakeExclusions.folders, ParseSnakePaths(list));
}

void ScanManagerSystemCfg::SetSnakeExcludedFiles(const WString& list) {
    Replace(m_snakeExclusions.files, ParseSnakePaths(list));
}

void ScanManagerSystemCfg::SetSnakeExcludedExtensions(const WString& list) {
    Replace(m_snakeExclusions.extensions, SplitExtensionList(list));
}

}  // namespace oxel
