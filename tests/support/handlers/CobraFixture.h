// The census set-up, on drives whose change journals a test writes.
#pragma once

#include <windows.h>

#include <winioctl.h>

#include <map>
#include <memory>

#include "scanmanager/ScanManager.h"
#include "standin/windows/Drives.h"
#include "standin/windows/ScriptedJournal.h"
#include "support/StandinOnly.h"
#include "support/handlers/CensusFixture.h"

namespace oxel::test {

class CobraFixture : public CensusFixture {
protected:
    static constexpr std::int64_t T = 1'700'000'000;

    CobraFixture() {
        if (HasStandin()) {
            MapDrive(TEXT('C'), "drive_c");
        }
    }

    void SetUp() override { OXEL_NEEDS_STANDIN(JOURNALS); }

    /// Wine serves no change journal: FSCTL_QUERY_USN_JOURNAL answers ERROR_NOT_SUPPORTED there.
    static constexpr const char* JOURNALS = "scripted drives and their change journals (Wine serves no journal)";

    static ScanTask Task(std::string_view id = TRACKING_ID) { return ScanTask::Manual(ScanType::Cobra, id); }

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

private:
    std::map<WCHAR, std::shared_ptr<standin::ScriptedJournal>> m_journals;
};

}  // namespace oxel::test
