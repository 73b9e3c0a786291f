// Collects the paths of changed files, and takes them out of the right-click cache in batches.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/Status.h"
#include "utility/kitCommon/thread/Event.h"
#include "utility/kitCommon/thread/Thread.h"

namespace oxel {

class RClkScanCacheImp;
struct TaskRecord;

/// File events and `_ProcessFileChange` may come from any thread; the owner keeps the other calls apart.
class ChangedFiles {
public:
    ChangedFiles() = default;
    ChangedFiles(const ChangedFiles&) = delete;
    ChangedFiles& operator=(const ChangedFiles&) = delete;
    ~ChangedFiles() { StopThread(); }

    Status CreateEvents();

    /// Ends the thread, closes the events and forgets the pending paths.
    void Reset();

    /// Only between these two are file events noted: at other times no thread would take them out of the cache.
    void Listen();
    void StopListening();
    [[nodiscard]] bool IsListening() const { return m_listening; }

    /// The cache must outlive the thread.
    bool StartThread(RClkScanCacheImp& cache);
    void StopThread();
    [[nodiscard]] bool HasThread() const { return static_cast<bool>(m_thread); }

    /// Only notes the paths, as somebody's file operation waits for it.
    Status _OnAccessEvent(const TaskRecord* task);

    /// On return no file whose change was reported before is in the cache, however few they were.
    void _ProcessFileChange(RClkScanCacheImp& cache);

private:
    void _ProcessFileChangeThread(RClkScanCacheImp& cache);

    // The batch lock is held until a batch has left the cache, and is taken before the list lock.
    std::mutex m_batchLock;
    std::mutex m_listLock;
    std::vector<WString> m_pending;
    std::atomic<bool> m_listening = false;  ///< Changed under the list lock.

    Event m_hStopEvent;
    Event m_hFileChangeEvent;
    Thread m_thread;
};

}  // namespace oxel
