/*
 * Keeps one shared journal object for each volume path and a first-run flag for each drive letter,
 * both under one mutex. A scan prepares its volume, asks for the flag, and reports its position at
 * the end. Between these calls the lock is free, so another scan may replace the journal, and the
 * final report has to allow for that.
 */
#include "filescan/journal/JournalScanManager.h"

#include <new>

#include "platform/Log.h"

namespace oxel {

std::shared_ptr<JournalCreator> JournalScanManager::PrepareVolume(WCHAR driveLetter, const WString& volumePath) try {
    const std::scoped_lock lock(m_mutex);
    if (const auto known = m_creators.find(volumePath); known != m_creators.end()) {
        if (IsUsable(known->second->CheckJournalId())) {
            return known->second;
        }
        // A scan that still holds the old object keeps it alive through its own pointer.
        m_creators.erase(known);
        SetVolumeFlag(driveLetter, true);
    }

    auto creator = std::make_shared<JournalCreator>(driveLetter, m_policy);
    if (!creator->Volume()) {
        LOG_ERROR << "Journal: Can't create JournalCreator object for " << volumePath;
        return nullptr;
    }
    if (!IsUsable(creator->CheckJournalId())) {
        // With the entry gone, the next question about this drive starts again from a first run.
        m_firstRun.erase(driveLetter);
        LOG_WARNING << "Journal: No change journal for " << volumePath;
        return nullptr;
    }
    m_creators.emplace(volumePath, creator);
    return creator;
} catch (const std::bad_alloc&) {
    LOG_ERROR << "Journal: Can't allocate memory for JournalCreator object:" << volumePath;
    return nullptr;
}

bool JournalScanManager::IsJournalFirstRun(WCHAR driveLetter) {
    const std::scoped_lock lock(m_mutex);
    // Inserts true only for an unknown drive; a known one keeps its flag.
    return m_firstRun.try_emplace(driveLetter, true).first->second;
}

bool JournalScanManager::SetPosition(const WString& volumePath, JournalCreator& journal, USN position) {
    const std::scoped_lock lock(m_mutex);
    const auto known = m_creators.find(volumePath);
    // Compares the object itself, not just the path: a scan that began with a journal since
    // replaced must not end the first run of the new one.
    if (known == m_creators.end() || known->second.get() != &journal) {
        return false;
    }
    journal.SetStartUsn(position);
    SetVolumeFlag(journal.DriveLetter(), false);
    return true;
}

}  // namespace oxel
