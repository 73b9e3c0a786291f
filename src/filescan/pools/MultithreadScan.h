// The enumerating thread's side of a multi-thread manual scan. That thread stays the only one to walk the disk: it
// sorts the files by their place on it, reads the small ones ahead, and hands each to a worker.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "filescan/pools/ASIOFileScanHandler.h"
#include "filescan/pools/ASIOServiceHelper.h"
#include "filescan/pools/BufferSlots.h"
#include "utility/kitCommon/io/LfaOpen.h"

namespace oxel {

struct PoolOutcome {
    Status read = OXEL_SUCCESS;  ///< Of handing over the last files.
    Status scan = OXEL_SUCCESS;  ///< Of the workers.
    /// The failure of the file that was handed over last. For an item that is one file, that is its whole outcome.
    Status lastFile = OXEL_SUCCESS;
};

/// One for each folder scan. Destroying it lets every queued task run, and joins the workers.
class MultithreadScan {
public:
    MultithreadScan(const ManualFileScanner& scanner, bool sortsByCluster);

    /// Starts the workers, as `requester` if there is one. After a failure nothing runs.
    Status Init(const std::optional<Requester>& requester);

    /// May block until a worker is free. Gives OXEL_MANUAL_SCAN_STOPPED once the scan is stopped or broken.
    Status AddFile(const FileItem& file);

    /// Hands over what is left, and waits for the workers to finish it.
    PoolOutcome Drain();

private:
    Status FlushBatch();
    Status DispatchFile(FileItem file);
    Status WaitForFreeSlot() const;
    BufferLease PreReadFile(const FileItem& file);
    Status PostTask(FileItem file, BufferLease content);

    [[nodiscard]] std::size_t BatchedCount() const { return m_batch.size() + m_sideList.size(); }

    const ManualFileScanner& m_scanner;
    const bool m_sortsByCluster;
    const std::uint32_t m_batchSize;

    std::map<std::uint64_t, FileItem> m_batch;  ///< By first cluster.
    std::vector<FileItem> m_sideList;           ///< The files whose first cluster is taken, or unknown.
    LfaOpenHolder m_lfa;
    std::uint64_t m_taskCount = 0;

    // The tasks use the first two until the pool has been destroyed.
    std::optional<BufferSlots> m_buffers;
    MultiThreadIoContext m_shared;
    std::unique_ptr<CASIOServiceHelper> m_pool;
};

}  // namespace oxel
