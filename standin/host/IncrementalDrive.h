// What `scan --incremental` keeps of a folder from one run to the next: a drive of its own, with a change journal. Only
// the Linux stand-in can give a folder a drive and a journal; on Windows the option is refused.
//
// Each folder also has a machine of its own, below the state folder. The module uses up all the positions in its
// registry when it reads one, so folders that shared a registry would keep sending each other back to a full scan.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <stop_token>
#include <string_view>
#include <vector>

#include "standin/host/Target.h"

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
    IncrementalDrive(const IncrementalDrive&) = delete;
    IncrementalDrive& operator=(const IncrementalDrive&) = delete;
    ~IncrementalDrive();

    /// Continues the saved journal, provided that it is sound and was kept under the same `conditions`: a text that
    /// changes with all that decides what a scan finds.
    void Resume(std::string_view conditions);

    /// Records every file that changed since the last run, and gives the files and folders that could not be
    /// examined. A stop leaves the journal as it was.
    std::vector<std::filesystem::path> Compare(const std::stop_token& stop);

    /// Keeps the journal for the next run, which is to look at the `unresolved` files again. False when that fails.
    [[nodiscard]] bool Keep(const std::set<std::filesystem::path>& unresolved);

private:
    struct State;  ///< The drive and its journal: the Linux stand-in's alone has them.

    std::unique_ptr<State> m_state;
};

}  // namespace oxel::standin
