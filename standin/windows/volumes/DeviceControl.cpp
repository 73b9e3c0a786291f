// The file-system controls: the change journal of a volume, and where a file lies on disk.
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "standin/windows/ChangeJournal.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

/// The two buffers of one control. Neither need be aligned.
class Exchange {
public:
    Exchange(std::span<const char> in, std::span<char> out) : m_in(in), m_out(out) {}

    template <class Request>
    [[nodiscard]] std::optional<Request> Input() const {
        Request request{};
        if (m_in.size() < sizeof request) {
            return std::nullopt;
        }
        std::memcpy(&request, m_in.data(), sizeof request);
        return request;
    }

    [[nodiscard]] std::size_t Written() const { return m_written; }
    [[nodiscard]] std::size_t Room() const { return m_out.size() - m_written; }

    /// The caller has made sure of the room.
    void Append(const void* bytes, std::size_t size) {
        std::memcpy(m_out.data() + m_written, bytes, size);
        m_written += size;
    }

private:
    std::span<const char> m_in;
    std::span<char> m_out;
    std::size_t m_written = 0;
};

ChangeJournal* JournalOf(const File& file) {
    return file.path.drive ? file.path.drive->journal.get() : nullptr;
}

std::optional<JournalRange> RangeOf(const File& file) {
    return JournalOf(file) ? JournalOf(file)->Range() : std::nullopt;
}

DWORD CreateJournal(const File& volume, Exchange& exchange) {
    if (!JournalOf(volume)) {
        return ERROR_INVALID_FUNCTION;
    }
    if (!exchange.Input<CREATE_USN_JOURNAL_DATA>()) {
        return ERROR_INVALID_PARAMETER;
    }
    JournalOf(volume)->Create();
    return ERROR_SUCCESS;
}

DWORD DeleteJournal(const File& volume, Exchange& exchange) {
    const auto request = exchange.Input<DELETE_USN_JOURNAL_DATA>();
    if (request && request->DeleteFlags == USN_DELETE_FLAG_NOTIFY) {
        return ERROR_SUCCESS;  // A deletion is over as soon as it has begun.
    }
    const std::optional<JournalRange> range = RangeOf(volume);
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    if (!request || !(request->DeleteFlags & USN_DELETE_FLAG_DELETE) || request->UsnJournalID != range->id) {
        return ERROR_INVALID_PARAMETER;
    }
    JournalOf(volume)->Delete();
    return ERROR_SUCCESS;
}

DWORD QueryJournal(const File& volume, Exchange& exchange) {
    const std::optional<JournalRange> range = RangeOf(volume);
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    const USN_JOURNAL_DATA_V0 data{range->id, range->first, range->next, 0, std::numeric_limits<USN>::max(), 0, 0};
    if (exchange.Room() < sizeof data) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    exchange.Append(&data, sizeof data);
    return ERROR_SUCCESS;
}

std::string Serialize(const JournalRecord& record) {
    constexpr std::size_t NAME_OFFSET = offsetof(USN_RECORD, FileName);
    const std::size_t nameSize = record.name.size() * sizeof(WCHAR);
    std::string bytes((NAME_OFFSET + nameSize + alignof(USN_RECORD) - 1) & ~(alignof(USN_RECORD) - 1), '\0');
    USN_RECORD head{};
    head.RecordLength = static_cast<DWORD>(bytes.size());
    head.MajorVersion = 2;
    head.FileReferenceNumber = record.fileId;
    head.ParentFileReferenceNumber = record.parentId;
    head.Usn = record.usn;
    head.TimeStamp.QuadPart = record.time;
    head.Reason = record.reason;
    head.FileAttributes = record.attributes;
    head.FileNameLength = static_cast<WORD>(nameSize);
    head.FileNameOffset = NAME_OFFSET;
    std::memcpy(bytes.data(), &head, NAME_OFFSET);
    std::memcpy(bytes.data() + NAME_OFFSET, record.name.data(), nameSize);
    return bytes;
}

DWORD ReadJournal(const File& volume, Exchange& exchange) {
    const auto request = exchange.Input<READ_USN_JOURNAL_DATA_V0>();
    const std::optional<JournalRange> range = RangeOf(volume);
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    if (!request || request->UsnJournalID != range->id || request->StartUsn > range->next) {
        return ERROR_INVALID_PARAMETER;
    }
    if (request->StartUsn != 0 && request->StartUsn < range->first) {
        return ERROR_JOURNAL_ENTRY_DELETED;
    }
    // A reply without records means the end, so read on past those that the mask leaves out.
    const std::size_t batch = exchange.Room() / sizeof(USN_RECORD) + 1;
    std::string records;
    USN next = request->StartUsn;
    bool full = exchange.Room() < sizeof next;
    for (bool more = true; more && !full;) {
        const std::vector<JournalRecord> found = JournalOf(volume)->Records(next, batch);
        for (const JournalRecord& record : found) {
            const std::string bytes = (record.reason & request->ReasonMask) ? Serialize(record) : std::string();
            full = sizeof next + records.size() + bytes.size() > exchange.Room();
            next = full ? record.usn : record.usn + 1;
            if (full) {
                break;
            }
            records += bytes;
        }
        more = found.size() == batch;
    }
    if (full && records.empty()) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    next = full ? next : std::max(next, range->next);
    exchange.Append(&next, sizeof next);
    exchange.Append(records.data(), records.size());
    return ERROR_SUCCESS;
}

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

constexpr struct {
    DWORD code;
    std::string_view name;  ///< By which a test makes this control alone fail.
    DWORD (*run)(const File&, Exchange&);
} CONTROLS[] = {
    {FSCTL_CREATE_USN_JOURNAL, "FSCTL_CREATE_USN_JOURNAL", CreateJournal},
    {FSCTL_DELETE_USN_JOURNAL, "FSCTL_DELETE_USN_JOURNAL", DeleteJournal},
    {FSCTL_QUERY_USN_JOURNAL, "FSCTL_QUERY_USN_JOURNAL", QueryJournal},
    {FSCTL_READ_USN_JOURNAL, "FSCTL_READ_USN_JOURNAL", ReadJournal},
    {FSCTL_GET_RETRIEVAL_POINTERS, "FSCTL_GET_RETRIEVAL_POINTERS", GetRetrievalPointers},
};

}  // namespace

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED*) {
    *returned = 0;
    for (const auto& control : CONTROLS) {
        if (control.code != code) {
            continue;
        }
        const std::shared_ptr<File> file = FileFor(control.name, device);
        if (!file || FaultInjected(__func__)) {
            return FALSE;
        }
        Exchange exchange({static_cast<const char*>(in), inSize}, {static_cast<char*>(out), outSize});
        const DWORD error = control.run(*file, exchange);
        *returned = static_cast<DWORD>(exchange.Written());
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    }
    return Fail(ERROR_INVALID_FUNCTION);
}
