// What `scan --incremental` keeps of a folder from one run to the next: a drive of its own, with a change journal.
//
// Each folder also has a machine of its own, below the state folder. The module uses up all the positions in its
// registry when it reads one, so folders that shared a registry would keep sending each other back to a full scan.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "standin/host/Target.h"
#include "standin/windows/TreeJournal.h"
#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {

/// The journal's file is taken away when a run begins and written anew only when it has ended well. Whatever else
/// becomes of a run, the next one finds no journal, and scans everything.
class IncrementalDrive {
public:
    static constexpr WCHAR ROOT[] = TEXT("J:\\");

    /// Where the machine of this folder is to be started.
    static std::filesystem::path MachineFolderOf(const Target& folder, const std::filesystem::path& stateFolder);

    /// Gives the folder its drive on the machine that is running. Throws when another run has it.
    explicit IncrementalDrive(const Target& folder);

    /// Continues the saved journal, provided that it is sound and was kept under the same `conditions`: a text that
    /// changes with all that decides what a scan finds.
    void Resume(std::string_view conditions);

    TreeJournal& Journal() { return *m_journal; }

    /// Keeps the journal for the next run, which is to look at the `unresolved` files again. False when that fails.
    [[nodiscard]] bool Keep(const std::set<std::filesystem::path>& unresolved);

private:
    [[nodiscard]] std::string TakeSavedJournal() const;
    [[nodiscard]] std::string SealOf(std::string_view journal) const;

    const std::filesystem::path m_folder;
    const std::filesystem::path m_file;
    const Descriptor m_lock;
    const std::shared_ptr<TreeJournal> m_journal;
    std::string m_conditions;
};

}  // namespace oxel::standin
