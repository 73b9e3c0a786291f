/*
 * Answers the four change journal control codes of NTFS from a ChangeJournal object instead of a
 * volume. RunJournalControl finds the code in a table and passes the journal and the exchange to
 * its handler, which reads a typed request from the exchange, checks it against the journal's
 * present range and appends the reply. Handlers return a Win32 error code, and append nothing
 * unless they succeed. The journal may be null: creation then reports an invalid function, while a
 * query or a read reports an inactive journal, the same as for one that was deleted.
 */
#include "standin/windows/JournalControls.h"

#include <winioctl.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SdkNames.h"

namespace oxel::standin {
namespace {

DWORD CreateJournal(ChangeJournal* journal, Exchange& exchange) {
    if (!journal) {
        return ERROR_INVALID_FUNCTION;
    }
    // The request has to be there, but its sizes have no effect on the journal.
    if (!exchange.Input<CREATE_USN_JOURNAL_DATA>()) {
        return ERROR_INVALID_PARAMETER;
    }
    journal->Create();
    return ERROR_SUCCESS;
}

DWORD DeleteJournal(ChangeJournal* journal, Exchange& exchange) {
    const auto request = exchange.Input<DELETE_USN_JOURNAL_DATA>();
    // Notify on its own succeeds even without a journal or with a stale id, because it is settled
    // before the range is looked at. Delete and notify together fail this comparison and go on to
    // the deletion.
    if (request && request->DeleteFlags == USN_DELETE_FLAG_NOTIFY) {
        return ERROR_SUCCESS;  // A deletion is over as soon as it has begun.
    }
    const std::optional<JournalRange> range = journal ? journal->Range() : std::nullopt;
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    // The id must be that of the present journal, so a caller that still holds an older id cannot
    // delete its successor.
    if (!request || !(request->DeleteFlags & USN_DELETE_FLAG_DELETE) || request->UsnJournalID != range->id) {
        return ERROR_INVALID_PARAMETER;
    }
    journal->Delete();
    return ERROR_SUCCESS;
}

DWORD QueryJournal(ChangeJournal* journal, Exchange& exchange) {
    const std::optional<JournalRange> range = journal ? journal->Range() : std::nullopt;
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    const UsnJournalDataV0 data{range->id, range->first, range->next, 0, std::numeric_limits<USN>::max(), 0, 0};
    if (exchange.Room() < sizeof data) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    exchange.Append(&data, sizeof data);
    return ERROR_SUCCESS;
}

std::string Serialize(const JournalRecord& record) {
    constexpr std::size_t NAME_OFFSET = offsetof(USN_RECORD, FileName);
    const std::size_t nameSize = record.name.size() * sizeof(WCHAR);
    // Rounds up to the record's alignment of 8. A name of 5 characters ends at 60 + 10 = 70, which
    // makes a record of 72 bytes with two zero bytes behind the name. RecordLength includes them,
    // so a reader that steps by it lands on an aligned record.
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

DWORD ReadJournal(ChangeJournal* journal, Exchange& exchange) {
    const auto request = exchange.Input<ReadUsnJournalDataV0>();
    const std::optional<JournalRange> range = journal ? journal->Range() : std::nullopt;
    if (!range) {
        return ERROR_JOURNAL_NOT_ACTIVE;
    }
    // A start equal to the next number is valid: it asks for what is yet to come and gets a reply
    // without records.
    if (!request || request->UsnJournalID != range->id || request->StartUsn > range->next) {
        return ERROR_INVALID_PARAMETER;
    }
    // Zero asks for the oldest record there is. Other numbers before the first one point at
    // records that are gone, and the reader has to learn that it missed some.
    if (request->StartUsn != 0 && request->StartUsn < range->first) {
        return ERROR_JOURNAL_ENTRY_DELETED;
    }
    // A reply without records means the end, so read on past those that the mask leaves out.
    const std::size_t batch = exchange.Room() / sizeof(USN_RECORD) + 1;
    std::string records;
    USN next = request->StartUsn;
    // The reply begins with the number to go on from, so a buffer without room for that counts as
    // full at once.
    bool full = exchange.Room() < sizeof next;
    for (bool more = true; more && !full;) {
        const std::vector<JournalRecord> found = journal->Records(next, batch);
        for (const JournalRecord& record : found) {
            const std::string bytes = (record.reason & request->ReasonMask) ? Serialize(record) : std::string();
            full = sizeof next + records.size() + bytes.size() > exchange.Room();
            // A record that does not fit is where the next read starts; one that was copied or
            // masked out is stepped over.
            next = full ? record.usn : record.usn + 1;
            if (full) {
                break;
            }
            records += bytes;
        }
        more = found.size() == batch;
    }
    // Success without records would look like the end of the journal, although a record is still
    // waiting for a larger buffer.
    if (full && records.empty()) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // At the end the reader skips to the journal's next number. A record added since the range was
    // taken may already have led beyond it, hence the larger of the two.
    next = full ? next : std::max(next, range->next);
    exchange.Append(&next, sizeof next);
    exchange.Append(records.data(), records.size());
    return ERROR_SUCCESS;
}

struct Control {
    DWORD code;
    const char* name;
    DWORD (*run)(ChangeJournal*, Exchange&);
};

constexpr Control CONTROLS[] = {
    {FSCTL_CREATE_USN_JOURNAL, "FSCTL_CREATE_USN_JOURNAL", CreateJournal},
    {FSCTL_DELETE_USN_JOURNAL, "FSCTL_DELETE_USN_JOURNAL", DeleteJournal},
    {FSCTL_QUERY_USN_JOURNAL, "FSCTL_QUERY_USN_JOURNAL", QueryJournal},
    {FSCTL_READ_USN_JOURNAL, "FSCTL_READ_USN_JOURNAL", ReadJournal},
};

}  // namespace

std::optional<const char*> JournalControlName(DWORD code) {
    const auto* const control = std::ranges::find(CONTROLS, code, &Control::code);
    return control != std::end(CONTROLS) ? std::optional(control->name) : std::nullopt;
}

DWORD RunJournalControl(ChangeJournal* journal, DWORD code, Exchange& exchange) {
    const auto* const control = std::ranges::find(CONTROLS, code, &Control::code);
    return control != std::end(CONTROLS) ? control->run(journal, exchange) : DWORD{ERROR_INVALID_FUNCTION};
}

}  // namespace oxel::standin
