// The file-system controls: the change journal of a volume, and where a file lies on disk.
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "standin/windows/JournalControls.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

struct Extent {
    std::uint64_t nextVcn = 0;
    std::uint64_t lcn = 0;
};

std::uint64_t ClustersFor(std::uint64_t bytes) {
    return (bytes + CLUSTER_SIZE - 1) / CLUSTER_SIZE;
}

/// Where the host does not tell where the data lies, or has not placed it yet, each run of data between holes is an
/// extent, and the inode number gives the order on disk. A host that knows no holes has one run.
std::vector<Extent> RunsOf(const File& file, const FileFacts& facts, std::size_t limit) {
    const int descriptor = file.descriptor.Get();  // Its offset is free: reads take the position of their own.
    std::vector<Extent> runs;
    for (off_t data = lseek(descriptor, 0, SEEK_DATA); data >= 0 && runs.size() < limit;
         data = lseek(descriptor, data, SEEK_DATA)) {
        const off_t hole = lseek(descriptor, data, SEEK_HOLE);
        if (hole <= data) {
            break;
        }
        const auto first = static_cast<std::uint64_t>(data);
        runs.push_back({ClustersFor(static_cast<std::uint64_t>(hole)), facts.id.inode + first / CLUSTER_SIZE});
        data = hole;
    }
    if (runs.empty()) {
        runs.push_back({ClustersFor(facts.size), facts.id.inode});
    }
    return runs;
}

std::vector<Extent> ExtentsOf(const File& file, const FileFacts& facts, std::size_t limit) {
    std::vector<std::uint64_t> storage((sizeof(fiemap) + limit * sizeof(fiemap_extent)) / sizeof(std::uint64_t));
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = static_cast<std::uint32_t>(limit);
    const bool mapped = ioctl(file.descriptor.Get(), FS_IOC_FIEMAP, map) == 0;
    const std::span<const fiemap_extent> found(&map->fm_extents[0], mapped ? map->fm_mapped_extents : 0);
    if (found.empty() || (found.front().fe_flags & FIEMAP_EXTENT_UNKNOWN)) {
        return RunsOf(file, facts, limit);
    }
    std::vector<Extent> extents;
    for (const fiemap_extent& extent : found) {
        extents.push_back({ClustersFor(extent.fe_logical + extent.fe_length), extent.fe_physical / CLUSTER_SIZE});
    }
    return extents;
}

DWORD GetRetrievalPointers(const File& file, Exchange& exchange) {
    const auto request = exchange.Input<STARTING_VCN_INPUT_BUFFER>();
    const std::optional<FileFacts> facts = FactsOf(file.descriptor);
    if (!request || request->StartingVcn.QuadPart != 0 || !facts) {
        return ERROR_INVALID_PARAMETER;
    }
    if (exchange.Room() < sizeof(RETRIEVAL_POINTERS_BUFFER)) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (facts->size == 0) {
        return ERROR_HANDLE_EOF;
    }
    constexpr std::size_t HEAD_SIZE = offsetof(RETRIEVAL_POINTERS_BUFFER, Extents);
    const std::size_t capacity = (exchange.Room() - HEAD_SIZE) / sizeof(Extent);
    const std::vector<Extent> extents = ExtentsOf(file, *facts, capacity + 1);
    RETRIEVAL_POINTERS_BUFFER head{};
    head.ExtentCount = static_cast<DWORD>(std::min(extents.size(), capacity));
    exchange.Append(&head, HEAD_SIZE);
    exchange.Append(extents.data(), head.ExtentCount * sizeof(Extent));
    return extents.size() > capacity ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

DWORD RunJournal(DWORD code, const File& volume, Exchange& exchange) {
    return RunJournalControl(volume.path.drive ? volume.path.drive->journal.get() : nullptr, code, exchange);
}

}  // namespace

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED*) {
    *returned = 0;
    const std::optional<const char*> journalControl = JournalControlName(code);
    if (!journalControl && code != FSCTL_GET_RETRIEVAL_POINTERS) {
        return Fail(ERROR_INVALID_FUNCTION);
    }
    const std::shared_ptr<File> file = FileFor(journalControl.value_or("FSCTL_GET_RETRIEVAL_POINTERS"), device);
    if (!file || FaultInjected(__func__)) {
        return FALSE;
    }
    Exchange exchange({static_cast<const char*>(in), inSize}, {static_cast<char*>(out), outSize});
    const DWORD error = journalControl ? RunJournal(code, *file, exchange) : GetRetrievalPointers(*file, exchange);
    *returned = static_cast<DWORD>(exchange.Written());
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}
