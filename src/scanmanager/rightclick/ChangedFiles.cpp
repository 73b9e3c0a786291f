/*
 * Filters file events down to real changes, queues their paths and removes them from the scan
 * cache. _OnAccessEvent appends to the pending list and wakes the thread once enough paths wait.
 * The thread, or a caller that needs the cache current, runs _ProcessFileChange, which swaps the
 * list out and removes its paths in one transaction. The list lock is not held during the removal,
 * so reporting threads do not wait for the cache. CreateEvents must come before StartThread, as
 * the thread fetches the event handles once, at its start.
 */
#include "scanmanager/rightclick/ChangedFiles.h"

#include <array>
#include <tuple>
#include <utility>

#include "platform/Log.h"
#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/rightclick/RClkScanCacheImp.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// The thread is woken for more paths than this.
constexpr std::size_t BATCH_THRESHOLD = 10;

// A close counts only with the Modified flag, so files that were merely read are dropped. Renames
// and deletions count without it, and the Ignore flag overrules all three.
bool ChangesFile(const EventReport& report) {
    if (report.flags.Has(EventReportFlag::Ignore) || report.eventClass != EventClass::FileAccess) {
        return false;
    }
    return report.accessType == AccessType::PreRename || report.accessType == AccessType::Delete ||
           (report.accessType == AccessType::Close && report.fileOptionFlags.Has(FileOptionFlag::Modified));
}

// Asks the cache for the normalized path in lower case, and uses the path as it stands if
// normalizing fails. A reported path such as "C:\%a%\b.txt" is tried a second time without the
// normalizing, less its long path prefix.
Status RemoveChangedPath(RClkScanCacheImp& cache, const WString& reported) {
    WString path = reported;
    std::ignore = NormalizeFilePath(path);
    path = ToLower(std::move(path));
    Status status = cache.RemoveChangedFile(path);

    // What looked like an environment variable may be the file's real name.
    if (Succeeded(status) && reported.find(TEXT('%')) != WString::npos) {
        status = cache.RemoveChangedFile(RemoveLongPathPrefix(reported));
    }
    if (Failed(status)) {
        LOG_ERROR << "[RCLKSCAN] ProcessFileChange: Failed to remove cache. asResult=" << status << " File=" << path;
    }
    return status;
}

// A failed creation leaves `event` empty, which the later tests of the events rely on to skip it.
bool Create(Event& event, Event::Kind kind, const char* name) {
    event = Event(kind);
    if (!event) {
        LOG_ERROR << "[RCLKSCAN] CreateEvent m_RClkScanCacheEvents." << name << " failed. error=" << GetLastError();
    }
    return static_cast<bool>(event);
}

}  // namespace

Status ChangedFiles::CreateEvents() {
    // The stop event stays set once it is set, so a thread that gets to its wait late still ends;
    // another thread needs newly created events. The change event resets itself as it wakes the
    // thread, so one signal stands for one batch.
    const bool created = Create(m_hStopEvent, Event::Kind::ManualReset, "hStopEvent") &&
                         Create(m_hFileChangeEvent, Event::Kind::AutoReset, "hFileChangeEvent");
    return created ? OXEL_SUCCESS : OXEL_ERR_CREATE_EVENT_FAILED;
}

// The order matters. Reporters touch the change event only while listening and under the list
// lock, so none uses it once StopListening has returned. The thread is waited for before the
// events it waits on are closed.
void ChangedFiles::Reset() {
    StopListening();
    StopThread();
    m_hStopEvent = {};
    m_hFileChangeEvent = {};
}

void ChangedFiles::Listen() {
    const std::lock_guard lock(m_listLock);
    m_listening = true;
}

void ChangedFiles::StopListening() {
    const std::lock_guard lock(m_listLock);
    m_listening = false;
    m_pending.clear();
}

// The member is set only after Resume has succeeded, so HasThread() speaks of a thread that was
// really started.
bool ChangedFiles::StartThread(RClkScanCacheImp& cache) {
    Thread thread([this, &cache] { _ProcessFileChangeThread(cache); });
    if (!thread || !thread.Resume()) {
        return false;
    }
    m_thread = std::move(thread);
    return true;
}

// Does nothing where there is no event or no thread, so it may be called repeatedly. A batch in
// progress is finished first. The thread itself must not call this, as it would wait for its own
// end.
void ChangedFiles::StopThread() {
    if (m_hStopEvent) {
        m_hStopEvent.Set();
    }
    if (m_thread) {
        m_thread.Wait();
        m_thread = {};
    }
}

Status ChangedFiles::_OnAccessEvent(const TaskRecord* task) {
    LOG_TRACE << "Scan Manager _OnAccessEvent";
    if (task == nullptr || task->event.report == nullptr) {
        LOG_WARNING << "_OnAccessEvent(): NULL == " << (task == nullptr ? "pOxelTask" : "evtreport");
        return OXEL_INVALID_PARAM;
    }
    const EventReport& report = *task->event.report;
    // Tested before the lock is taken, so that events of no interest do not wait for it.
    if (!ChangesFile(report)) {
        return OXEL_SUCCESS;
    }

    // Held to the end, so that StopListening waits for a reporter that has already passed the test
    // below.
    const std::lock_guard lock(m_listLock);
    if (!m_listening) {
        return OXEL_SUCCESS;
    }
    LOG_TRACE << "[RCLKSCAN] _OnAccessEvent(): File Modified received. path=" << report.path;
    if (!ViewOrEmpty(report.path).empty()) {
        m_pending.emplace_back(report.path);
    }
    // A rename touches two names. When a.tmp becomes a.exe, a cached result for a.exe no longer
    // describes the file of that name.
    if (report.accessType == AccessType::PreRename && !ViewOrEmpty(report.newPath).empty()) {
        LOG_TRACE << "[RCLKSCAN] _OnAccessEvent(): OXEL_PreRename new file path=" << report.newPath;
        m_pending.emplace_back(report.newPath);
    }
    // Ten pending paths leave the thread asleep, the eleventh wakes it. Fewer stay until more
    // arrive or somebody calls _ProcessFileChange.
    if (m_hFileChangeEvent && m_pending.size() > BATCH_THRESHOLD) {
        LOG_TRACE << "[RCLKSCAN] _OnAccessEvent(): Signal File Change thread.";
        m_hFileChangeEvent.Set();
    }
    return OXEL_SUCCESS;
}

void ChangedFiles::_ProcessFileChangeThread(RClkScanCacheImp& cache) {
    LOG_TRACE << "==> ScanManager::_ProcessFileChangeThread,[RCLKSCAN]";
    // The loop below depends on this order: index 1 means a change, and any other result ends the
    // thread. When both are set the lower index is reported, so a stop goes before another batch.
    const std::array events{m_hStopEvent.Get(), m_hFileChangeEvent.Get()};
    DWORD woken = 0;
    while ((woken = WaitForMultipleObjects(events.size(), events.data(), FALSE, INFINITE)) == WAIT_OBJECT_0 + 1) {
        _ProcessFileChange(cache);
    }
    if (woken == WAIT_OBJECT_0) {
        LOG_TRACE << "[RCLKSCAN] _ProcessFileChangeThread stopped";
    } else {
        LOG_ERROR << "[RCLKSCAN] Unexpected return value of WaitForMultipleObjects. dwRet=" << woken;
    }
    LOG_TRACE << "<== ScanManager::_ProcessFileChangeThread,[RCLKSCAN] nRet = " << 0;
}

void ChangedFiles::_ProcessFileChange(RClkScanCacheImp& cache) {
    LOG_TRACE << "==> ScanManager::_ProcessFileChange,[RCLKSCAN]";
    // Without this lock a second caller could find the list empty and go on while the paths
    // swapped out by the first are still in the cache.
    const std::lock_guard batchLock(m_batchLock);
    std::vector<WString> batch;
    {
        const std::lock_guard listLock(m_listLock);
        // Paths reported from here on wait for the next batch.
        batch.swap(m_pending);
    }

    // Used for the log line only. An empty batch shows this value, any other the status of its
    // last path; a path that fails does not keep the rest from being removed.
    Status status = OXEL_ERR_INIT_FAILED;
    if (!batch.empty()) {
        std::ignore = cache.BeginTransaction();
        for (const WString& path : batch) {
            status = RemoveChangedPath(cache, path);
        }
        std::ignore = cache.EndTransaction();
    }
    LOG_TRACE << "<== ScanManager::_ProcessFileChange,[RCLKSCAN] asResult = " << status;
}

}  // namespace oxel
