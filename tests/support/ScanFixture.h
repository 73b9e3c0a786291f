// The module with all that a scan needs around it: an engine, an action manager, an enumeration and raw file access.
#pragma once

#include <string_view>

#include "standin/siblings/RawFileAccess.h"
#include "support/ModuleFixture.h"
#include "support/TestFiles.h"
#include "support/siblings/ScriptedActionManager.h"
#include "support/siblings/ScriptedEngine.h"
#include "support/siblings/ScriptedEnumeration.h"

namespace oxel::test {

/// The engine finds `THREAT_NAME` in every object whose path or content holds `MARKER`, and the action manager
/// decides to delete it.
///
///     AddFile(TEXT("C:\\data\\a.exe"), MARKER);
///     StartModule();
///     EXPECT_EQ(Scan(ScanTask::ManualPath(TEXT("C:\\data"))), OXEL_SUCCESS);
///     EXPECT_EQ(ActionManager().Actions().At(0).name, THREAT_NAME);
class ScanFixture : public ModuleFixture {
public:
    static constexpr std::string_view MARKER = "marked";
    static constexpr WStringView THREAT_NAME = TEXT("Test_Marker");

    ScanFixture();

    /// Also serves as the engine's extended interface.
    ScriptedEngine& Engine() { return m_engine; }
    ScriptedActionManager& ActionManager() { return m_actionManager; }
    ScriptedEnumeration& Enumeration() { return m_enumeration; }

    /// Writes the file, with the folders above it, and lists it for the enumeration.
    void AddFile(WStringView path, std::string_view content = "clean", DWORD attributes = FILE_ATTRIBUTE_NORMAL);

private:
    ScriptedEngine m_engine;
    ScriptedActionManager m_actionManager;
    ScriptedEnumeration m_enumeration;
    standin::RawFileAccess m_lfa;
};

}  // namespace oxel::test
