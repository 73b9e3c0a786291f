// A drive whose change journal a test writes. The Linux stand-in maps a folder to a drive of its own; on Windows the
// folder stays on the test's own drive, and the test program answers that drive's journal controls for the module.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/WString.h"
#include "standin/windows/ChangeJournal.h"

namespace oxel::test {

/// One at a time. The folder exists, and on Windows lies on a local drive.
class JournalDrive {
public:
    /// On Linux `folder` becomes the root of drive `letter`; on Windows the letter is the folder's own.
    JournalDrive(WCHAR letter, const std::filesystem::path& folder, std::shared_ptr<standin::ChangeJournal> journal);
    JournalDrive(const JournalDrive&) = delete;
    JournalDrive& operator=(const JournalDrive&) = delete;
    ~JournalDrive();

    [[nodiscard]] WCHAR Letter() const { return m_root[0]; }

    /// The folder as the module sees it, with a trailing backslash: `D:\` on Linux.
    [[nodiscard]] const WString& Root() const { return m_root; }

private:
    struct Hooks;

    WString m_root;
    std::unique_ptr<Hooks> m_hooks;
};

}  // namespace oxel::test
