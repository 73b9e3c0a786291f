/*
 * Finds a volume's change journal, or creates one where the policy allows it, and keeps the
 * journal's ID as the mark by which it is known from then on. Construction settles the state once;
 * it does not throw for a missing journal, so callers must ask for the state through the ID check.
 * Later queries compare the volume's current ID with the kept one, because positions from one
 * journal mean nothing in another.
 */
#include "filescan/journal/JournalCreator.h"

#include "platform/Log.h"

namespace oxel {

JournalCreator::JournalCreator(WCHAR driveLetter, JournalPolicy policy)
    : m_driveLetter(driveLetter), m_policy(policy), m_volume(OpenVolumeHandle(driveLetter)) {
    if (!m_volume) {
        LOG_ERROR << "Journal: Can't get volume handle!";
        return;
    }
    constexpr int MAX_QUERIES = 3;
    for (int query = 0; query < MAX_QUERIES; ++query) {
        DWORD error = ERROR_SUCCESS;
        // A query is repeated only after waiting for a deletion. When a journal is created
        // instead, that step does its own query and sets the state, so the loop ends there.
        if (QueryUsnJournal(m_volume, m_data, &error)) {
            m_state = JournalState::Found;
            return;
        }
        if (!QueryOrCreate(error)) {
            return;
        }
    }
}

JournalCreator::~JournalCreator() {
    // A journal that was found belongs to someone else and stays, whatever the policy says.
    if (m_state == JournalState::Created && m_policy.autoDeactivate) {
        Delete(USN_DELETE_FLAG_DELETE);
    }
}

bool JournalCreator::QueryOrCreate(DWORD error) {
    switch (error) {
        case ERROR_JOURNAL_NOT_ACTIVE:
            if (m_policy.autoActivate) {
                Create();
            }
            return false;
        case ERROR_JOURNAL_DELETE_IN_PROGRESS:
            LOG_WARNING << "Journal: Deleting Change Journal is in progress!";
            Delete(USN_DELETE_FLAG_NOTIFY);  // Only waits for that deletion.
            return true;
        default:
            LOG_ERROR << "Journal: Failed to create Change Journal! GetLastError() = " << error;
            return false;
    }
}

void JournalCreator::Create() {
    if (!CreateUsnJournal(m_driveLetter, nullptr)) {
        LOG_ERROR << "Journal: Failed to create Change Journal!";
    } else if (!QueryUsnJournal(m_volume, m_data, nullptr)) {
        LOG_ERROR << "Journal: Failed to query Change Journal!";
    } else {
        m_state = JournalState::Created;
    }
}

void JournalCreator::Delete(DWORD flags) const {
    const std::uint64_t id = JournalId();
    if (!DeleteUsnJournal(m_driveLetter, nullptr, &id, flags)) {
        LOG_ERROR << "Journal: Failed to delete Change Journal!";
    }
}

JournalState JournalCreator::CheckJournalId() const {
    // Uses a handle of its own, so the answer does not depend on the one opened at construction.
    const VolumeHandle volume = OpenVolumeHandle(m_driveLetter);
    if (!volume) {
        LOG_ERROR << "Journal: Failed to create RscVolumeHandleMgt(Get volume handle)!";
        return JournalState::Unreadable;
    }
    UsnJournalDataV0 current{};
    if (DWORD error = ERROR_SUCCESS; !QueryUsnJournal(volume, current, &error)) {
        LOG_ERROR << "Journal: Failed to query change journal for " << WStringView(&m_driveLetter, 1)
                  << " GetLastError:" << error;
        return JournalState::Unreadable;
    }
    if (current.UsnJournalID != JournalId()) {
        LOG_WARNING << "Journal: Journal ID changed! The current journal is different from mine!";
        return JournalState::Replaced;
    }
    // The ID still matches, so the state from construction holds.
    return m_state;
}

std::optional<USN> JournalCreator::QueryCurrentUsn() const {
    UsnJournalDataV0 current{};
    // Without the ID check, a position in a replacement journal could be recorded as one in this
    // journal.
    if (!QueryUsnJournal(m_volume, current, nullptr) || current.UsnJournalID != JournalId()) {
        LOG_ERROR << "Journal: Failed to query Change Journal!";
        return std::nullopt;
    }
    return current.NextUsn;
}

}  // namespace oxel
