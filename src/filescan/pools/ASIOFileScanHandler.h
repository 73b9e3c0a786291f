// The workers' side of a multi-thread manual scan: the task that scans one file, and what all the tasks share.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "filescan/FileEngineContext.h"
#include "filescan/manual/ManualFileScanner.h"
#include "filescan/pools/ASIOServiceHelper.h"
#include "filescan/pools/BufferSlots.h"

namespace oxel {

/// Outlives the pool, and so closes the workers' engine contexts only after they have been joined.
class MultiThreadIoContext {
public:
    explicit MultiThreadIoContext(const ManualFileScanner& scanner) : m_scanner(scanner) {}
    ~MultiThreadIoContext();

    [[nodiscard]] const ManualFileScanner& Scanner() const { return m_scanner; }

    /// A success until the scan is stopped or broken, or a file is dropped without a scan.
    [[nodiscard]] Status State() const { return m_state; }
    [[nodiscard]] bool IsEnding() const;

    /// `reason` is OXEL_MANUAL_SCAN_STOPPED or OXEL_KORA_BREAK_ERR.
    void End(Status reason) { m_state.store(reason); }

    /// The scan goes on, but will not end as a success. A stop, a break or an earlier drop stands.
    void NoteDroppedFile(Status reason);

    /// Of the files that the engine failed to scan, the one whose task has the highest number is remembered.
    void NoteFailedFile(std::uint64_t taskNumber, Status status);
    /// A success unless that file is this task's.
    [[nodiscard]] Status LatestFailureIfOf(std::uint64_t taskNumber);

    /// The engine context of the calling worker, which is opened for its first file.
    Status WorkerContext(KoraContext& context);

private:
    const ManualFileScanner& m_scanner;
    std::atomic<Status> m_state = OXEL_SUCCESS;

    std::mutex m_failureLock;
    std::uint64_t m_failedTask = 0;
    Status m_failure = OXEL_SUCCESS;

    std::mutex m_contextLock;
    std::map<DWORD, std::unique_ptr<FileEngineContext>> m_contexts;  ///< By thread id.
};

/// Counts as in flight, and keeps its buffer, from its construction to its destruction.
class CASIOFileScanHandler {
public:
    /// Tasks are numbered from 1, in the order in which they are handed over.
    CASIOFileScanHandler(MultiThreadIoContext& shared, CASIOServiceHelper& pool, std::uint64_t number, FileItem file,
                         BufferLease content)
        : m_shared(shared), m_number(number), m_file(std::move(file)), m_place(pool), m_content(std::move(content)) {}

    /// Runs on a worker.
    void ScanFile();

private:
    bool MayScan();
    Status Scan();

    MultiThreadIoContext& m_shared;
    const std::uint64_t m_number;
    const FileItem m_file;
    const CASIOServiceHelper::Place m_place;  ///< Given up after the buffer, so that a free place has a free buffer.
    const BufferLease m_content;
};

}  // namespace oxel
