// The census set-up, on drives whose change journals a test writes.
#pragma once

#include <windows.h>

#include <winioctl.h>

#include <map>
#include <memory>

#include "scanmanager/ScanManager.h"
#include "standin/windows/Drives.h"
#include "standin/windows/ScriptedJournal.h"
#include "support/JournalDrive.h"
#include "support/ListedDrives.h"
#include "support/handlers/CensusFixture.h"

namespace oxel::test {

/// The files that a test names lie below `Root()`, on the one drive listed, whose journal the test writes: over the
/// Linux stand-in a drive C of the test's own, on Windows the drive of the test's folder.
class CobraFixture : public CensusFixture {
protected:
    static constexpr std::int64_t T = 1'700'000'000;

    static ScanTask Task(std::string_view id = TRACKING_ID) { return ScanTask::Manual(ScanType::Cobra, id); }

    /// A further drive of the Linux stand-in, listed after the others.
    void MapDrive(WCHAR letter, const char* folder, UINT type = DRIVE_FIXED) {
        create_directory(TestFolder() / folder);
        m_journals[letter] = std::make_shared<standin::ScriptedJournal>();
        standin::MapDrive(letter, TestFolder() / folder, {.type = type, .journal = m_journals[letter]});
    }

    /// Writes the file, and records that in its drive's journal at so many seconds since 1970.
    void Land(WStringView path, std::int64_t time, DWORD reason = USN_REASON_CLOSE) {
        m_journals.at(path[0])->Append(HostPathOf(MakeFile(path)), reason, (time + 11'644'473'600) * 10'000'000);
    }

    static void QueueDetection(std::int64_t time, const WCHAR* name = TEXT("Threat")) {
        EXPECT_TRUE(g_pScanManager->PushCobraQueue({.landingTime = time, .path = TEXT("C:\\x"), .threatName = name}));
    }

    /// The path as the module names it to the census: in lower case.
    static WString Folded(WStringView path) {
        WString folded(path);
        for (WCHAR& unit : folded) {
            unit = unit >= TEXT('A') && unit <= TEXT('Z') ? static_cast<WCHAR>(unit - TEXT('A') + TEXT('a')) : unit;
        }
        return folded;
    }

    /// The file of that name below `Root()`, as the module names it to the census.
    WString Asked(WStringView name) const { return Folded(Own(name)); }

private:
    std::filesystem::path DriveFolder() const {
        create_directory(TestFolder() / "drive_c");
        return TestFolder() / "drive_c";
    }

    std::shared_ptr<standin::ScriptedJournal> m_journal = std::make_shared<standin::ScriptedJournal>();
    JournalDrive m_drive{TEXT('C'), DriveFolder(), m_journal};
    std::map<WCHAR, std::shared_ptr<standin::ScriptedJournal>> m_journals{{m_drive.Letter(), m_journal}};
    ListedDrives m_listed{WString(1, m_drive.Letter())};
};

}  // namespace oxel::test
