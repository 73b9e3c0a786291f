/*
 * Sets up one small world for each kind of scan request and puts something to be detected in its
 * way. A stage's constructor plants files, settings and scripted answers before the module starts,
 * and its Request() makes the task afterwards. AllScenarios pairs each stage with the sibling call
 * that examines its object, and with the siblings and calls the request can do without. It hands
 * out factories instead of stages, so nothing is set up until a caller makes one, and every call
 * gives a fresh world.
 */
#include "Scenario.h"

#include "platform/abi/engines/Rampart.h"
#include "support/ChildProcess.h"
#include "support/handlers/BootFixture.h"
#include "support/handlers/CensusFixture.h"
#include "support/handlers/CleanupFixture.h"
#include "support/handlers/CobraFixture.h"
#include "support/handlers/ProcessFixture.h"
#include "support/handlers/SpywareFixture.h"

namespace oxel::test {
namespace {

// Each instance is a plain function, which is what the pointer Scenario::makeStage can hold.
template <typename Concrete>
std::unique_ptr<Stage> Make() {
    return std::make_unique<Concrete>();
}

/// A marked file and, after it, a clean one. The engine cleans, and every optional sibling is there to be asked.
struct Files : StageOn<CensusFixture> {
    /// The test's own, as tests may run side by side.
    [[nodiscard]] WString Folder() const { return Root() + TEXT("data"); }
    [[nodiscard]] WString Threat() const { return Folder() + TEXT("\\a.exe"); }

    // Derived stages build on this: the base constructor has run before theirs, so they can add to
    // its files and settings or mark the same content anew.
    Files() {
        AddFile(Threat(), MARKER);
        AddFile(Folder() + TEXT("\\b.exe"));
        ActionManager().Decide(ActionCode::Clean);
        // Gives each of these siblings a script, so that the module finds them present.
        for (const InterfaceId id : {ID_INTERFACE_KRB_ENGINE, ID_INTERFACE_RAMPART_ENGINE, ID_INTERFACE_SKYQ,
                                     ID_INTERFACE_REALTIME_FLOW, ID_INTERFACE_COMMON_SCAN_CACHE}) {
            Script(id);
        }
        Config().Set(OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE, std::uint64_t{1});
        Config().Set(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    }
};

struct RealtimeFile : Files {
    ScanTask Request() override { return ScanTask::RealtimeFile(Threat()); }
};

struct RealtimeHandle : Files {
    // Marks the file by its name, the last part of Threat(), where the other file stages rely on
    // the marker in its content.
    RealtimeHandle() { Engine().Mark("a.exe", {.detection = WString(THREAT_NAME)}); }

    ScanTask Request() override {
        ScanTask task = ScanTask::RealtimeFile(Threat());
        // The same file as in RealtimeFile. This option alone turns the request into a scan by
        // handle, which AllScenarios lists with a call of its own.
        task.Item().file.options = FileScanOption::ScanByHandle;
        return task;
    }
};

// Changes settings only. The request is inherited, so any difference in outcome comes from the
// asynchronous action and denial.
struct AsyncRealtimeFile : RealtimeFile {
    AsyncRealtimeFile() {
        Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, true);
        Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY, true);
    }
};

// Names the folder instead of the file, so both a.exe and b.exe are scanned. That is why the
// folder scenarios count two objects.
struct ManualFolder : Files {
    ScanTask Request() override { return ScanTask::ManualPath(Folder()); }
};

struct MultithreadFolder : ManualFolder {
    MultithreadFolder() {
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, true);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE, 64u);
    }
};

// Turns the marked file of any file stage into an archive without touching the file. Road's
// constructor has already written the marker, and this one changes what the engine says about it.
template <typename Road>
struct Archived : Road {
    Archived() {
        const Verdict threat{.detection = WString(Road::THREAT_NAME), .memberName = TEXT("threat.exe")};
        // Hides the threat two levels down: the file holds clean.txt and inner.zip, and inner.zip
        // holds threat.exe. A scan has to go through a clean member and a nested archive to reach
        // it.
        const Verdict inner{.memberName = TEXT("inner.zip"), .members = {threat}};
        // The base depends on the template parameter, so its members are found only through
        // this->.
        this->Engine().Mark(std::string(Road::MARKER), {.members = {{.memberName = TEXT("clean.txt")}, inner}});
        this->ActionManager().AllowMemberActions();
    }
};

struct BootSector : StageOn<BootFixture> {
    // The infected disk is an ordinary file at IMAGE, made before the module starts.
    BootSector() { MakeFile(IMAGE, InfectedDisk()); }

    ScanTask Request() override {
        ScanTask task = ScanTask::Manual(ScanType::Boot);
        task.Item().boot = HARD_DISK;
        return task;
    }
};

struct AmsiBuffer : StageOn<ScanFixture> {
    ScanTask Request() override {
        ScanTask task = ScanTask::Realtime(ScanType::AmsiBuffer);
        // There is no file here. The marker text itself is the buffer, passed as a pointer and a
        // length.
        task.Item().amsi = {MARKER.data(), static_cast<std::uint32_t>(MARKER.size())};
        return task;
    }
};

struct RealtimeMemory : StageOn<ProcessFixture> {
    RealtimeMemory() { Script(ID_INTERFACE_MEMORY_SCAN_PEER); }

    ScanTask Request() override {
        ScanTask task = ScanTask::Realtime(ScanType::Memory, m_markedImage);
        // Set apart from the scan type: the type says what is scanned, the kind what sort of
        // request it is.
        task.request.kind = RequestKind::RealtimeMemory;
        task.Item().process = {.processId = child.Id()};
        return task;
    }

    // A real process whose id goes into the request. As a member of the stage it ends before the
    // fixture beneath it is torn down.
    ChildProcess child;
};

struct ManualMemory : StageOn<ProcessFixture> {
    ManualMemory() {
        // Members are built before the constructor's body runs, so the child already has an id
        // here. The list pairs it with the marked image and adds a clean one under NO_PROCESS,
        // which gives the two objects that AllScenarios counts.
        ListProcesses({{child.Id(), m_markedImage.c_str()}, {NO_PROCESS, m_cleanImage.c_str()}});
        Enumerate("process", m_markedImage);  // What the scan falls back on.
        Enumerate("process", m_cleanImage);
    }

    ScanTask Request() override { return ScanTask::Manual(ScanType::Memory); }

    ChildProcess child;
};

struct ProcessMemory : StageOn<ProcessFixture> {
    ProcessMemory() { DetectInProcessMemory(ThreatType{106}); }

    ScanTask Request() override {
        ScanTask task = ScanTask::Realtime(ScanType::ProcessMemory);
        // No live process is needed. The id is NO_PROCESS, and the image is given by its path
        // instead.
        task.Item().process = {.processId = NO_PROCESS};
        SetFieldText(task.Item().process.imagePath, m_markedImage);
        return task;
    }
};

struct ProcessModules : StageOn<ProcessFixture> {
    // Lists one marked and one clean module, in line with the two objects of the scenario.
    ProcessModules() {
        ListModule(MakeFile(m_markedImage), 0);
        ListModule(MakeFile(m_cleanImage));
        Cache(m_hostImage);
    }

    ScanTask Request() override { return ScanTask::Manual(ScanType::Process); }
};

// Nothing is detected in a file here. The scripted engine denies whatever it is asked, and that
// denial is the threat.
struct Policy : StageOn<ScanFixture> {
    Policy() {
        Script(ID_INTERFACE_RAMPART_ENGINE).On<RampartPemRequest>(CMD_RAMPART_PEM_TASK, [](auto& request) {
            *request.action = OXEL_RAMPART_ENG_ACT_DENY;
            return OXEL_SUCCESS;
        });
    }

    ScanTask Request() override {
        ScanTask task = ScanTask::Realtime(ScanType::PolicyEnforcement);
        task.Item().pemTask = &judged;
        // The item points at this stage's own record, so the stage must outlive the request.
        return task;
    }

    TaskRecord judged;
};

struct Spyware : StageOn<SpywareFixture> {
    Spyware() {
        // The detection is sent from within the scan call, so it reaches the module before the
        // engine reports success.
        Pelo().On(PELO_SCAN, [this](void*, void*) {
            Send(2, ItemOf(THREAT_NAME, 11, TEXT("HKLM\\Spy")));
            return OXEL_SUCCESS;
        });
    }

    ScanTask Request() override { return ScanTask::Manual(ScanType::Spyware); }
};

struct Cleanup : StageOn<CleanupFixture> {
    // The script plays a whole scan in order: a total of one object, the object itself, then the
    // virus found.
    Cleanup() { ScriptScan(OXEL_RVE_SCAN_VA, {Total(1), ObjectReport(TEXT("C:\\a")), VirusReport(TEXT("Troj"))}); }
    ScanTask Request() override { return ScanTask::Manual(ScanType::Trojan); }
};

struct Cobra : StageOn<CobraFixture> {
    // The file, its census record and its signature must be in place before Request() queues the
    // detection that leads to them.
    Cobra() {
        Land(Own(TEXT("rare.exe")), T);
        m_census[Asked(TEXT("rare.exe"))] = {.rating = -1};
        SignEverything(TEXT("Acme"));
    }

    ScanTask Request() override {
        // Queued at request time, when the module has started, and before the task that is to pick
        // it up.
        QueueDetection(T);
        return Task();
    }
};

struct Viper : StageOn<CensusFixture> {
    Viper() {
        ListProcess(TEXT("C:\\rare.exe"));
        // The key is the path of the listed process in lower case.
        m_census[TEXT("c:\\rare.exe")] = {.rating = -1};
        SignEverything(TEXT("Acme"));
    }

    ScanTask Request() override { return ScanTask::Manual(ScanType::Viper); }
};

}  // namespace

std::vector<Scenario> AllScenarios() {
    constexpr SiblingCall FILE_SCAN{ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_SCAN_FILE};
    constexpr SiblingCall MEMORY_SCAN{ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_SCAN_MEMORY};
    constexpr SiblingCall POLICY_QUERY{ID_INTERFACE_RAMPART_ENGINE, CMD_RAMPART_PEM_TASK};
    constexpr SiblingCall CENSUS_QUERY{ID_INTERFACE_QVREP_CS, CMD_CENSUS_QUERY};
    constexpr SiblingCall IMAGE_QUERY{ID_INTERFACE_KIT_SYSINFO, CMD_SI_QUERY_PROCESS_IMAGE_PATH};
    // Shared by Cobra and Viper, which both turn on a census query. The element type is deduced as
    // InterfaceId, as Scenario::mayBeAbsent needs it.
    const std::vector censusSiblings{ID_INTERFACE_QVREP_CS, ID_INTERFACE_KIT_SYSINFO, ID_INTERFACE_ACTION_MANAGER};
    const std::vector<SiblingCall> censusCalls{CENSUS_QUERY,
                                               {ID_INTERFACE_KIT_SYSINFO, CMD_SI_QUERY_FILE_STAT},
                                               {ID_INTERFACE_ACTION_MANAGER, NOTIFY_ID_QUERY_ACTION_INFO}};
    // Fields follow Scenario's order, and those left out keep their defaults: one object, nothing
    // absent, nothing failing. ManualMemory gives an empty list of siblings just to reach the
    // calls that may fail. No entry sets needsStandin, so it stays null throughout.
    return {
        {"RealtimeFile", Make<RealtimeFile>, FILE_SCAN},
        {"RealtimeHandle", Make<RealtimeHandle>, {ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_SCAN_HANDLE}},
        {"RealtimeArchive", Make<Archived<RealtimeFile>>, FILE_SCAN},
        {"AsyncRealtimeFile", Make<AsyncRealtimeFile>, FILE_SCAN},
        {"ManualFolder", Make<ManualFolder>, FILE_SCAN, 2},
        {"ManualArchive", Make<Archived<ManualFolder>>, FILE_SCAN, 2},
        {"MultithreadFolder", Make<MultithreadFolder>, FILE_SCAN, 2},
        {"BootSector", Make<BootSector>, {ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_SCAN_BOOT_SECTOR}},
        {"AmsiBuffer", Make<AmsiBuffer>, {ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_SCAN_BUFFER}},
        {"RealtimeMemory", Make<RealtimeMemory>, MEMORY_SCAN},
        {"ManualMemory", Make<ManualMemory>, MEMORY_SCAN, 2, {}, {IMAGE_QUERY, MEMORY_SCAN}},
        {"ProcessMemory",
         Make<ProcessMemory>,
         {ID_INTERFACE_KORAX, CMD_KORA_ENG_SCAN_PROCESS_MEMORY},
         1,
         {ID_INTERFACE_KORAX}},
        {"ProcessModules", Make<ProcessModules>, FILE_SCAN, 2},
        {"Policy", Make<Policy>, POLICY_QUERY, 1, {ID_INTERFACE_RAMPART_ENGINE}, {POLICY_QUERY}},
        {"Spyware", Make<Spyware>, {ID_INTERFACE_PELO_ENGINE, PELO_SCAN}, 1, {ID_INTERFACE_PELO_ENGINE}},
        {"Cleanup", Make<Cleanup>, {ID_INTERFACE_RVE_ENGINE, OXEL_RVE_SCAN_VA}, 1, {ID_INTERFACE_RVE_ENGINE}},
        {"Cobra", Make<Cobra>, CENSUS_QUERY, 1, censusSiblings, censusCalls},
        {"Viper", Make<Viper>, CENSUS_QUERY, 1, censusSiblings, censusCalls},
    };
}

}  // namespace oxel::test
