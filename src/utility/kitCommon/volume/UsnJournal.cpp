#include "utility/kitCommon/volume/UsnJournal.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace oxel {
namespace {

/// The reply to a read: the number to go on from, then the records, each on an 8-byte boundary.
constexpr DWORD REPLY_SIZE = sizeof(USN) + 0x10000;

bool Control(HANDLE volume, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* error) {
    DWORD returned = 0;
    const bool done = DeviceIoControl(volume, code, in, inSize, out, outSize, &returned, nullptr) != FALSE;
    if (!done && error != nullptr) {
        *error = GetLastError();
    }
    return done;
}

bool DeliverRecords(std::span<const std::byte> records, const UsnRecordCallback& callback, DWORD& error) {
    while (!records.empty()) {
        const auto* record = reinterpret_cast<const USN_RECORD*>(records.data());
        if (records.size() < sizeof(USN_RECORD) || record->RecordLength < sizeof(USN_RECORD) ||
            record->RecordLength > records.size() || record->RecordLength % alignof(USN_RECORD) != 0) {
            error = ERROR_INVALID_DATA;
            return false;
        }
        if (!callback(*record)) {
            return false;
        }
        records = records.subspan(record->RecordLength);
    }
    return true;
}

}  // namespace

bool CreateUsnJournal(WCHAR driveLetter, DWORD* error) {
    const VolumeHandle volume = OpenVolumeHandle(driveLetter, error);
    CREATE_USN_JOURNAL_DATA request{};
    return volume && Control(volume.Get(), FSCTL_CREATE_USN_JOURNAL, &request, sizeof request, nullptr, 0, error);
}

bool DeleteUsnJournal(WCHAR driveLetter, DWORD* error, const std::uint64_t* journalId, DWORD deleteFlags) {
    const VolumeHandle volume = OpenVolumeHandle(driveLetter, error);
    UsnJournalDataV0 journal{};
    if (!volume || (journalId == nullptr && !QueryUsnJournal(volume, journal, error))) {
        return false;
    }
    DELETE_USN_JOURNAL_DATA request{journalId != nullptr ? *journalId : journal.UsnJournalID, deleteFlags};
    return Control(volume.Get(), FSCTL_DELETE_USN_JOURNAL, &request, sizeof request, nullptr, 0, error);
}

bool QueryUsnJournal(HANDLE volume, UsnJournalDataV0& journal, DWORD* error) {
    return Control(volume, FSCTL_QUERY_USN_JOURNAL, nullptr, 0, &journal, sizeof journal, error);
}

bool EnumUsnData(HANDLE volume, USN startUsn, std::uint64_t journalId, const UsnRecordCallback& callback, DWORD& error,
                 DWORD reasonMask) {
    SetLastError(ERROR_SUCCESS);
    ReadUsnJournalDataV0 request{.StartUsn = startUsn, .ReasonMask = reasonMask, .UsnJournalID = journalId};
    std::vector<USN> reply(REPLY_SIZE / sizeof(USN));
    for (bool more = true; more;) {
        DWORD size = 0;
        if (!DeviceIoControl(volume, FSCTL_READ_USN_JOURNAL, &request, sizeof request, reply.data(), REPLY_SIZE, &size,
                             nullptr)) {
            error = GetLastError() == ERROR_HANDLE_EOF ? DWORD{ERROR_SUCCESS} : GetLastError();
            return error == ERROR_SUCCESS;
        }
        size = std::clamp<DWORD>(size, sizeof(USN), REPLY_SIZE);
        const auto records = std::as_bytes(std::span(reply)).first(size).subspan(sizeof(USN));
        if (callback && !DeliverRecords(records, callback, error)) {
            return false;
        }
        more = !records.empty() && reply.front() != request.StartUsn;
        request.StartUsn = reply.front();
    }
    error = ERROR_SUCCESS;
    return true;
}

}  // namespace oxel
