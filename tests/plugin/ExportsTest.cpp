// The module's life as its host sees it: registration, notifications, start-up and shut-down.
#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "filescan/journal/VirusFiles.h"
#include "platform/abi/services/CommandRegistry.h"
#include "platform/abi/services/Qvdal.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/settings/ScanOption.h"
#include "scanmanager/startup/CreateWorker.h"
#include "standin/kit/Metrics.h"
#include "standin/windows/Faults.h"
#include "support/ModuleFixture.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/io/LfaOpen.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// Scripts the two siblings that the module registers with, so that a test can compare what was
// registered with what was taken back, or refuse a registration. The recorders also check each
// message as it arrives, so a malformed one fails the test that caused it.
class Exports : public ModuleFixture {
protected:
    // Notes the event id of each message sent with this command. Only event 114097 may carry the
    // data id 0x10012; for the others it has to be 0.
    auto& RecordEvents(CommandId command) {
        return Script(ID_INTERFACE_EVENT_PROCESSOR).Record<OXEL_DataHandleWrapper>(command, [](const auto& message) {
            EXPECT_EQ(message.UInt32Or(0x207D1), 11u);
            EXPECT_EQ(message.UInt32Or(0x207D2), 111u);
            EXPECT_EQ(message.DataId(), message.UInt32Or(0x2070E) == 114097 ? 0x10012u : 0u);
            return message.UInt32Or(0x2070E);
        });
    }

    // One message carries a whole list of command ids, so a single registration is recorded as one
    // vector. The vector is sized from the message and then filled entry by entry.
    auto& RecordCommands(CommandId command) {
        return Script(ID_INTERFACE_COMMAND_REGISTRY).Record<OXEL_DataHandleWrapper>(command, [](const auto& message) {
            std::vector<std::uint32_t> ids(message.GetSizeOf(0x2012C));
            for (std::uint32_t index = 0; index < ids.size(); ++index) {
                EXPECT_EQ(message.GetUInt32At(0x2012C, ids[index], index), OXEL_SUCCESS);
            }
            return ids;
        });
    }

    // Refuses one event and accepts the others. A later call replaces the earlier refusal, while a
    // recorder set on the same command goes on counting.
    void RefuseEvent(std::uint32_t eventId) {
        Script(ID_INTERFACE_EVENT_PROCESSOR).On<OXEL_DataHandleWrapper>(24099, [=](const auto& message) {
            return message.UInt32Or(0x2070E) == eventId ? Status{0xE0FF1234} : OXEL_SUCCESS;
        });
    }

    // Sends a notification that wants an answer. The module writes into the message whose handle
    // is passed as the reply, and the part stored under replyId is returned.
    static OXEL_DataHandleWrapper Ask(std::uint32_t notification, MessageId replyId) {
        const OXEL_DataHandleWrapper message;
        NotificationData data{.reply = message.Handle()};
        EXPECT_EQ(Plugin_Interface_OnNotify(Notification{notification}, nullptr, &data), Status{0x20FF0000});
        return message.DataOrNull(replyId);
    }
};

TEST_F(Exports, TakesBackAllThatItRegistered) {
    const auto& commands = RecordCommands(14099);
    const auto& commandsTakenBack = RecordCommands(14100);
    const auto& events = RecordEvents(24099);
    const auto& eventsTakenBack = RecordEvents(24100);

    StartModule();
    // The five commands arrive in one message, hence the nested matcher, while each event has a
    // message of its own.
    EXPECT_THAT(commands.All(), ElementsAre(ElementsAre(0x2047, 0x2048, 0x2049, 0x2058, 0x21800001)));
    EXPECT_THAT(events.All(), ElementsAre(114097, 0x40016002, 0x40016001, 0x1000200E, 0x1000200D, 0x30028001));

    EXPECT_EQ(Notify(Notification{4104}), Status{0x60FF0013});
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0x20FF0000});
    // Taking back has to repeat the same ids in the same order and grouping.
    EXPECT_EQ(commandsTakenBack.All(), commands.All());
    EXPECT_EQ(eventsTakenBack.All(), events.All());
}

TEST_F(Exports, OnlyTheCommandsAndTheCloudEventAreEssential) {
    const auto& events = RecordEvents(24099);
    // The steps are called by hand here, because PostInitialize has to run twice on one
    // initialised module.
    ASSERT_EQ(Plugin_Interface_Initialize(Organizer()), OXEL_SUCCESS);

    // The first event is refused, so the start ends there: one event was sent and the
    // configuration was not loaded.
    RefuseEvent(114097);
    EXPECT_EQ(Plugin_Interface_PostInitialize(), Status{0xE0FF1234});
    EXPECT_EQ(events.Size(), 1u);
    EXPECT_FALSE(Log().Contains("LoadSystemConfig"));

    // Now 114097 is accepted and another event refused. The start carries on through all six
    // events, which makes 1 + 6 with the one from the failed attempt.
    RefuseEvent(0x40016002);
    EXPECT_EQ(Plugin_Interface_PostInitialize(), Status{0x20FF0000});
    EXPECT_EQ(events.Size(), 1u + 6u);
    EXPECT_TRUE(Log().Contains("Failed to register system config change command0xe0ff1234", 5));
    EXPECT_TRUE(Log().Contains("LoadSystemConfig"));

    // With the registry gone, the commands cannot be taken back, and that failure becomes the
    // status of the shut-down.
    Organizer()->Remove(ID_INTERFACE_COMMAND_REGISTRY);
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0xE0FF000D});
    EXPECT_TRUE(Log().Contains("Failed to unregister manual scan commands. iRet = 0xe0ff000d", 6));
}

TEST_F(Exports, RefusedEventsAreLoggedInThePlatformsWords) {
    for (const CommandId command : {24099, 24100}) {
        Script(ID_INTERFACE_EVENT_PROCESSOR).On<OXEL_DataHandleWrapper>(command, [](const auto& message) {
            // 114097 has to be accepted, since refusing it would end the start before the other
            // events were tried.
            return message.UInt32Or(0x2070E) == 114097 ? OXEL_SUCCESS : Status{0xE0FF1234};
        });
    }
    StartModule();
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0x20FF0000});

    std::vector<std::string> lines;
    for (const standin::LogLine& line : Log().Lines()) {
        // Searching for "register" also finds "unregister", so both halves of the module's life
        // are collected in the order they were logged.
        if (line.level == 5 && line.text.find("register") != std::string::npos) {
            lines.push_back(line.text);
        }
    }
    EXPECT_THAT(lines, ElementsAre("Failed to register system config change command0xe0ff1234",
                                   "Failed to register scan config change command",
                                   "Failed to register OXEL_EVENT_ID_POWER_STATE_CHANGE event notification. iRet = "
                                   "0xe0ff1234",
                                   "Failed to register product ready event",
                                   "[RCLKSCAN] Failed to register OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL event",
                                   "Failed to unregister system config change command",
                                   "Failed to unregister scan config change command",
                                   "Failed to unregister OXEL_EVENT_ID_POWER_STATE_CHANGE event notification. iRet = "
                                   "0xe0ff1234",
                                   "Failed to unregister product ready event",
                                   "[RCLKSCAN] Failed to unregister OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL event"));
}

TEST_F(Exports, CallsOutOfOrderGetTheirStatuses) {
    const int anything = 0;
    // Nothing is loaded yet. A refused Initialize must leave it so, as the statuses that follow
    // show.
    EXPECT_EQ(Plugin_Interface_Initialize(nullptr), Status{0xE0FF0005});
    EXPECT_EQ(Plugin_Interface_PostInitialize(), Status{0xE0FF0005});
    EXPECT_EQ(Notify(Notification{4106}), Status{0xE0FF0001});
    EXPECT_EQ(Notify(Notification{4117}), Status{0x60FF0013});
    EXPECT_EQ(Call(0x12178, &anything), Status{0xE0FF0001});
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0xE0FF0006});
    EXPECT_EQ(Plugin_Interface_Uninitialize(), Status{0x20FF0000});
    // Neither call gives a result to check; they only have to return when handed null.
    Plugin_Interface_GetModuleVersion(nullptr);
    Plugin_Interface_Release(nullptr);

    LoadModule();
    void* const manager = Plugin_Interface_QueryInterface(111);
    // A second Initialize succeeds without replacing the manager: the same pointer comes back for
    // 111. An id that the module does not serve gives null.
    EXPECT_EQ(Plugin_Interface_Initialize(Organizer()), Status{0x20FF0000});
    EXPECT_EQ(Plugin_Interface_QueryInterface(111), manager);
    EXPECT_EQ(Plugin_Interface_QueryInterface(112), nullptr);
    // Initialised but not yet started, the manager refuses calls with 0xE0FF0007. After
    // notification 4106 the same call gets 0xE0FF0002 instead, and after 4104 it is back to
    // 0xE0FF0007.
    EXPECT_EQ(Call(0x12178, &anything), Status{0xE0FF0007});

    ASSERT_EQ(Notify(Notification{4106}), OXEL_SUCCESS);
    // Giving the manager back does not end it, as the calls below still reach it through the
    // module.
    Plugin_Interface_Release(manager);
    const ParamScanManagerStartScan withoutTask;
    EXPECT_EQ(Call(0x12178, &anything), Status{0xE0FF0002});
    // A null parameter and a parameter without a task are refused alike.
    EXPECT_EQ(Call(0x12173, nullptr), Status{0xE0FF0007});
    EXPECT_EQ(Call(0x12173, &withoutTask), Status{0xE0FF0007});
    EXPECT_EQ(Call(0x12182, TEXT("C:\\a")), Status{0xE0FF0007});
    EXPECT_EQ(SendEvent(114097), Status{0xE0FF0002});
    EXPECT_EQ(SendEvent(0x1000200E), Status{0x20FF0000});

    EXPECT_EQ(Notify(Notification{4104}), Status{0x60FF0013});
    EXPECT_EQ(Call(0x12178, &anything), Status{0xE0FF0007});
}

TEST_F(Exports, AnswersTheHostsNotifications) {
    // 4108 fails here but succeeds through Ask below, which supplies a message to fill.
    for (const auto& [id, status] : std::map<std::uint32_t, std::uint32_t>{{4105, 0x60FF0013},
                                                                           {4107, 0x60FF0013},
                                                                           {4108, 0xE0FF0007},
                                                                           {4112, 0xE0FF0002},
                                                                           {4116, 0x20FF0000},
                                                                           {74097, 0x20FF0000},
                                                                           {74098, 0x20FF0000}}) {
        EXPECT_EQ(Notify(Notification{id}), Status{status}) << id;
    }

    const OXEL_DataHandleWrapper info = Ask(4109, 0x10018);
    // Field 4 is read with 9 as its fallback, so the expected 0 must really be stored and not
    // merely be missing.
    EXPECT_THAT(
        (std::array{info.UInt32Or(1), info.UInt32Or(2), info.UInt32Or(3), info.UInt32Or(4, 9), info.UInt32Or(5)}),
        ElementsAre(11, 6, 6, 0, 6777));
    EXPECT_THAT((std::array{info.Int32Or(6), info.Int32Or(7)}), ElementsAre(3, 1));

    const OXEL_DataHandleWrapper records = Ask(4108, 0x10017);
    std::vector<MessageId> keys;
    for (MessageId key = 0; key < 100; ++key) {
        // Adds the key once for each entry stored under it: none for an absent key, two for a key
        // with two entries. The comparison below thus also proves that each listed key has exactly
        // one entry.
        keys.insert(keys.end(), records.GetSizeOf(key), key);
    }
    EXPECT_THAT(keys, ElementsAre(1, 31, 32, 33, 34, 35, 36, 37, 38, 45, 46));
    EXPECT_EQ(records.Int32Or(32), 2754);
    EXPECT_EQ(records.UInt32Or(37), 11u);
    EXPECT_EQ(records.Int32Or(38), 3);
    EXPECT_EQ(records.WStringOrEmpty(45), TEXT(".\\"));
    EXPECT_EQ(records.UInt32Or(46), 1u);
}

TEST_F(Exports, KeepsTheQvdalLibraryInitialisedWhileItRuns) {
    // Static, because the table's functions have no captures and could not reach a local counter.
    static int references;
    Script(ID_INTERFACE_QVDAL_PROVIDER).On(0x24300001, [](void*, void* out) {
        *static_cast<QvdalFunctionTable*>(out) = {.initialize = []() -> std::uint32_t { return ++references; },
                                                  .uninitialize = [] { --references; }};
        return OXEL_SUCCESS;
    });
    StartModule();
    // The start must initialise the library once, and the unloading must balance it, or the count
    // would not return to 0.
    EXPECT_EQ(references, 1);
    UnloadModule();
    EXPECT_EQ(references, 0);
}

TEST_F(Exports, InstallTimeIsTheRegistrysOrElseTheFolders) {
    ASSERT_EQ(WriteRegQWORD(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL"), 1234567, TEXT("InstallTime")), 0);
    StartModule();
    EXPECT_EQ(g_ullInstallTime, 1234567u);
    UnloadModule();

    // Without the value, the installation's folder: the test's own, made when the test began.
    ASSERT_EQ(WriteRegQWORD(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL"), 0, TEXT("InstallTime")), 0);
    // The 0 just written has to count as no value. The folder was made somewhat before this
    // moment, so the two times are compared with a tolerance of 600 seconds.
    const auto before = static_cast<std::uint64_t>(_time64(nullptr));
    StartModule();
    EXPECT_NEAR(static_cast<double>(g_ullInstallTime), static_cast<double>(before), 600);
}

TEST_F(Exports, ALaterLifeStartsWithTheScanOptionsOfAFreshLoad) {
    constexpr std::string_view CONTEXT = "00000003-0000-0000-0000-00000000000A";
    StartModule();
    CacheScanOption(CONTEXT, ScanOption{});  // As a manual scan of that context leaves it.
    // Both changes are made in memory only. The process goes on between the two lives, so whatever
    // the module keeps in globals has to be reset for the next one.
    UpdateRealtimeScanOption([](ScanOption& option) { option.snaregateFolders = {TEXT("C:\\Trap")}; });
    UnloadModule();

    StartModule();
    ScanOption cached;
    EXPECT_EQ(GetScanOptionFromCtx(CONTEXT, cached), OXEL_ERR_NOT_FOUND);
    EXPECT_THAT(ReadRealtimeScanOption()->snaregateFolders, testing::IsEmpty());
}

TEST_F(Exports, ALaterLifeStartsWithTheCountsAndRecordsOfAFreshLoad) {
    constexpr const WCHAR* VOLUME = TEXT("C:\\");
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, OXEL_REGISTRY_PATH), 0);
    // Writes the value straight to the registry. It differs between the two lives, 0 and then 1,
    // so a setting still cached from the first life would show up as false in the second.
    const auto allowRetry = [&](DWORD value) {
        return RegSetValueExW(key.Get(), TEXT("RetryOpenLockFileIfErrorCannotBreakOplock"), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    ASSERT_EQ(allowRetry(0), 0);
    standin::EnableMetrics(true);
    StartModule();
    // Leaves a count and a virus file behind for the second life to find, should the module fail
    // to drop them.
    MetricsTimer().Count(Metric::ManualScanFileSuccess);
    AddVirusFile(VOLUME, TEXT("C:\\infected.exe"));  // As a journal scan leaves a file that it could not clean.
    EXPECT_FALSE(ReadRetryOpenLockFileIfErrorCannotBreakOplock());
    UnloadModule();

    ASSERT_EQ(allowRetry(1), 0);
    standin::ResetMetrics();  // What the last life flushed as it ended.
    standin::EnableMetrics(true);
    StartModule();
    EXPECT_TRUE(ReadRetryOpenLockFileIfErrorCannotBreakOplock());
    EXPECT_THAT(TakenVirusFiles(VOLUME).Paths(), testing::IsEmpty());
    // The metric has to be present in the flushed data with a count of 0. A 1 would be the count
    // made in the first life.
    ASSERT_EQ(QvMetricsScanManager::Flush(), OXEL_SUCCESS);
    EXPECT_EQ(standin::AccumulatedMetrics().at("ManualScanFileSuccess").count, 0);
}

TEST_F(Exports, AFailedStartLeavesNothingRunningAndCanBeRepeated) {
    // The handler factory refers to this flag, so the same factory throws on the first start and
    // gives no handler on the later ones. A null handler does not stop the start.
    bool outOfMemory = true;
    SetHandlerFactory(ScanType::Boot, [&](auto) -> std::unique_ptr<ScanHandler> {
        return outOfMemory ? throw std::bad_alloc() : nullptr;
    });
    ScriptHandler(ScanType::Trojan, [](auto&) { return OXEL_SUCCESS; });
    Config().Set(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, false);
    LoadModule();

    EXPECT_EQ(Notify(Notification::Start), Status{0xE0180008});
    outOfMemory = false;
    {
        // The fault lasts for this block only, so the second start fails at a later point than the
        // first and the third one meets no fault.
        const standin::ScopedFault noEvents("CreateEventA", ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(Notify(Notification::Start), Status{0xE0FF0005});
    }
    // After two failed starts a scan is still refused. The same scan succeeds once the third start
    // has gone through.
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Trojan)), Status{0xE0FF0007});

    EXPECT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Trojan)), Status{0x20FF0000});
}

TEST(CreateWorker, AWorkerThatCannotBeAllocatedIsAFailedStartUp) {
    struct Worker {
        // Stands for a failed allocation. CreateWorker has to catch the exception and return the
        // same status that a start gives when its handler factory runs out of memory.
        explicit Worker(Status&) { throw std::bad_alloc(); }
    };
    std::unique_ptr<Worker> worker;
    EXPECT_EQ(CreateWorker(worker), Status{0xE0180008});
}

TEST_F(Exports, AHandlersExceptionBecomesAStatusAndFreesTheTrackingId) {
    // Covers memory exhaustion, another standard exception and a thrown value that is no exception
    // class at all, which only a catch-all can stop.
    const std::pair<std::exception_ptr, Status> cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), Status{0xE0190016}},
        {std::make_exception_ptr(std::bad_cast()), Status{0xE0FF0001}},
        {std::make_exception_ptr(42), Status{0xE0FF0001}}};
    // The handler captures this variable by reference, so each round throws something else without
    // loading the module again.
    std::exception_ptr thrown;
    ScriptHandler(ScanType::Boot, [&](auto&) -> Status { std::rethrow_exception(thrown); });
    StartModule();

    for (const auto& [exception, status] : cases) {
        thrown = exception;
        EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Boot)), status);
        // There is nothing left to pause, which shows that the failed scan no longer holds its
        // tracking id.
        EXPECT_EQ(PauseScan(), Status{0xE018000A});
        // The last progress report has the general failure in all three cases, even where the scan
        // itself returned 0xE0190016.
        EXPECT_EQ(LastProgress().returnCode, Status{0xE0FF0001});
    }
}

TEST_F(Exports, UnloadingWaitsForTheScansInFlight) {
    Checkpoint inHandler;
    std::atomic<bool> handlerFinished = false;
    ScriptHandler(ScanType::File, [&](auto&) {
        inHandler.Pass();
        handlerFinished = true;
        return OXEL_SUCCESS;
    });
    StartModule();
    // Fetched before the unloading begins, so that the loop below can keep calling the manager
    // while another thread shuts it down.
    void* const manager = Plugin_Interface_QueryInterface(111);
    ScanTask task = ScanTask::RealtimeFile(Own(TEXT("a.exe")));
    BackgroundScan scan(task);
    // The handler is now inside the scan and stays there until the checkpoint is opened.
    ASSERT_TRUE(inHandler.WaitForArrival());

    // The flag is read only after PreUninitialize has returned. True therefore means that the
    // shut-down waited for the handler.
    auto unloaded = std::async(std::launch::async, [&] {
        EXPECT_EQ(Plugin_Interface_PreUninitialize(), OXEL_SUCCESS);
        return handlerFinished.load();
    });
    // Calls until the manager answers 0xE0FF0007, the sign that the shut-down has begun. Opening
    // the checkpoint any earlier could let the scan finish first, and the test would prove
    // nothing.
    for (int anything = 0; Plugin_Interface_CallFunc(manager, 0, &anything, nullptr) != Status{0xE0FF0007};) {
        std::this_thread::yield();
    }
    inHandler.Open();
    EXPECT_TRUE(unloaded.get());
    EXPECT_EQ(scan.Result(), OXEL_SUCCESS);
}

TEST_F(Exports, UnloadingWithoutAStopNotificationEndsAPausedScan) {
    Checkpoint inHandler;
    ScriptHandler(ScanType::Boot, [&](ParamStartScan& param) {
        inHandler.Pass();
        // Reached only after the checkpoint opens, by which time the pause is in force.
        return param.control->MayContinue() ? OXEL_SUCCESS : OXEL_MANUAL_SCAN_STOPPED;
    });
    StartModule();
    ScanTask task = ScanTask::Manual(ScanType::Boot);
    BackgroundScan scan(task);
    ASSERT_TRUE(inHandler.WaitForArrival());
    // The order matters: pause while the handler is held, then let it go on into the pause.
    ASSERT_EQ(PauseScan(), OXEL_SUCCESS);
    inHandler.Open();

    // No stop notification was sent, so PreUninitialize itself has to release the paused scan.
    // Both the scan's result and its last progress report then say that it was stopped.
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), OXEL_SUCCESS);
    EXPECT_EQ(scan.Result(), Status{0x20180015});
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

TEST_F(Exports, SettingsChangeAndTheModuleShutsDownUnderLoad) {
    constexpr int THREADS = 4;
    Recording<bool> rounds;
    ScriptHandler(ScanType::File, [](ParamStartScan& param) {
        ScanManager::ReportScanProgress(*param.control, {.currentObject = param.item->locator, .task = &param.Task()});
        return OXEL_SUCCESS;
    });
    StartModule();

    std::vector<std::jthread> requesters;
    requesters.reserve(THREADS);
    for (int number = 0; number < THREADS; ++number) {
        // The id is copied into the thread, since number moves on while the thread runs.
        requesters.emplace_back([&, id = std::to_string(number)] {
            const WString file = Own(TEXT("a.exe"));
            // The refusal of a scan ends the loop, so the shut-down itself stops the requesters
            // and no flag is needed. The other two results are ignored because the shut-down may
            // fall between the calls.
            while (Scan(ScanTask::RealtimeFile(file)) == OXEL_SUCCESS) {
                std::ignore = Call(CMD_SCAN_MANAGER_CHECK_EXCLUSION, file.c_str());
                std::ignore = Scan(ScanTask::ManualPath(Root(), id));
                rounds.Add(true);
            }
        });
    }
    for (std::uint32_t change = 1; change <= 10; ++change) {
        ChangeSetting(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, change % 2 == 0);
        ChangeScanOption(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, change);
        ChangeScanOption(MANUAL_CONTEXT_ID, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, change);
        // Waits for a total over all threads: 4 rounds after the first change, 8 after the second,
        // 40 after the last. This keeps scans running between the changes instead of letting the
        // changes race ahead.
        EXPECT_TRUE(rounds.WaitFor(change * THREADS));
    }

    EXPECT_EQ(Notify(Notification::Stop), Status{0x60FF0013});
    EXPECT_EQ(Plugin_Interface_PreUninitialize(), OXEL_SUCCESS);
    // Destroying the threads joins them, so no report can still be on its way when the lists are
    // read.
    requesters.clear();
    for (int number = 0; number < THREADS; ++number) {
        const std::vector<ScanProgress> reports = ProgressReports(std::to_string(number));
        // A thread whose manual scans were all refused has no reports. Any other list must end at
        // 10000, even if the shut-down cut the scan short.
        EXPECT_TRUE(reports.empty() || reports.back().progress == 10000);
    }
}

}  // namespace
}  // namespace oxel::test
