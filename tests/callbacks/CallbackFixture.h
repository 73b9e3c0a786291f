// Calls the engine callbacks as the engine would, on a scan that is set up as a handler would set it up.
#pragma once

#include <memory>
#include <vector>

#include "callbacks/OXEL_KoraProcessFileCallback.h"
#include "callbacks/record/DetectionRecord.h"
#include "platform/abi/detection/ActionManager.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "support/Fixture.h"

namespace oxel::test {

inline constexpr WStringView SCANNED_FILE = TEXT("\\\\?\\C:\\data\\file.bin");

/// The numbers of a result, in the order previous action, its result, action, its result, suggestion.
using ResultWords = std::array<std::uint32_t, 5>;
ResultWords WordsOf(const ActionResult& result);

/// What a test wants to know of an action request.
struct SeenRequest {
    WString name;
    std::uint32_t options;
    std::uint32_t parameter;
    std::uint32_t flags;
};

class CallbackFixture : public Fixture {
protected:
    CallbackFixture();

    /// Forgets the scan so far. The fixture starts with a manual one.
    void NewScan(RequestKind kind = RequestKind::Manual);

    // These three call the process-file callback, with texts that are gone afterwards. The answer is the callback's.
    std::int32_t Call(std::uint32_t id, std::int32_t status, std::int32_t triedAction = 0);
    std::int32_t Detect(WStringView name = TEXT("Test.Marker"));
    std::int32_t DetectMember(WStringView member, WStringView name = TEXT("Test.Marker"), int layer = 1);

    /// Makes the calls that follow about a member; `ReturnToFile` ends that.
    void EnterMember(WStringView member, int layer = 1);
    void ReturnToFile() { EnterMember(SCANNED_FILE, 0); }

    ScriptedSibling& Engine() { return Script(ID_INTERFACE_KORA_ENGINE); }
    ScriptedSibling& ActionManager() { return Script(ID_INTERFACE_ACTION_MANAGER); }
    ScriptedSibling& SystemInfo() { return Script(ID_INTERFACE_KIT_SYSINFO); }

    /// The action manager answers yes to queries of this kind, and no to the others.
    void ListFileUnder(std::uint32_t kind);

    DetectionRecord& Record() { return m_scan->record; }
    KoraCallbackData& Data() { return m_scan->data; }
    ScanControl& Control() { return m_scan->control; }
    TaskRecord& Task() { return m_scan->task; }
    RawEvent& Access() { return m_scan->access; }
    ScanData& Item() { return m_scan->item; }
    KoraFileControlBlock& Block() { return m_scan->block; }
    KoraVirusInfo& Virus() { return m_scan->virus; }

    std::uint32_t ScanFlags() { return Data().flags.Bits(); }
    std::uint32_t ThreatCode() { return ToUnderlying(Record().threat.type); }
    std::uint32_t CountedDetections();
    OXEL_DataHandleWrapper Message() { return OXEL_DataHandleWrapper(Record().message); }

    // What the engine knows of every detection.
    WString m_typeName = TEXT("Virus");
    std::vector<WString> m_minorTypes;

    // What the action manager decides, and what it was asked.
    std::int32_t m_decision = 12;
    bool m_allowsMemberAction = false;
    std::vector<SeenRequest> m_requests;

    std::vector<OXEL_DataHandleWrapper> m_reports;  ///< The messages that reached the report sink.
    std::int32_t m_engineAction = 0;                ///< As the last call left it.

private:
    struct Scan {
        explicit Scan(PluginInterfaceOrganizer* organizer) : siblings(organizer), callback(organizer) {}

        HandlerSiblings siblings;
        OXEL_KoraProcessFileCallback callback;
        RawEvent access;
        TaskRecord task;
        ScanControl control;
        ScanData item;
        ParamStartScan param;
        DetectionRecord record;
        KoraCallbackData data;
        KoraVirusInfo virus;
        KoraFileControlBlock block;
        WString objectPath{SCANNED_FILE};
        WString virusName;
    };

    void ScriptEngine();
    void ScriptActionManager();

    std::unique_ptr<Scan> m_scan;
};

}  // namespace oxel::test
