// A scan request together with all that it points to, built as the two scan flows build theirs.
#pragma once

#include <cstddef>
#include <list>
#include <string_view>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/module/ScanRequest.h"

namespace oxel::test {

inline constexpr std::string_view TRACKING_ID = "11111111-2222-3333-4444-555555555555";
inline constexpr std::string_view MANUAL_CONTEXT_ID = "00000003-0001-0000-0000-000000000001";
inline constexpr DWORD REQUESTER_PROCESS_ID = 4321;
inline constexpr DWORD REQUESTER_THREAD_ID = 8765;

/// Start from one of the named forms and change any public field:
///
///     ScanTask task = ScanTask::RealtimeFile(Own(TEXT("a.exe")));
///     task.access.isWrite = true;
///     EXPECT_EQ(Scan(task), OXEL_SUCCESS);
///     EXPECT_EQ(task.Item().status, OXEL_ACCESS_BLOCKED);
class ScanTask {
public:
    /// A real-time request of one item, for an access by the requester on a local disk.
    static ScanTask Realtime(ScanType type, WStringView locator = {});
    static ScanTask RealtimeFile(WStringView path) { return Realtime(ScanType::File, path); }

    /// A manual task without items. It has the high priority level, at which no scan pauses between files.
    static ScanTask Manual(std::string_view trackingId = TRACKING_ID);
    static ScanTask Manual(ScanType type, std::string_view trackingId = TRACKING_ID);

    /// A manual task of one file, or of one folder and all below it.
    static ScanTask ManualPath(WStringView path, std::string_view trackingId = TRACKING_ID);

    /// What the manual-scan flow makes of a rescan task: one file item for each of its paths.
    static ScanTask Rescan(const TaskRecord& rescan);

    ScanTask(ScanTask&&) = default;
    ScanTask& operator=(ScanTask&&) = default;

    /// The reference holds until the next item is added. An empty locator becomes a null one.
    ScanData& Add(ScanType type, WStringView locator = {});
    ScanData& AddPath(WStringView path);

    ScanData& Item(std::size_t index = 0) { return m_items.at(index); }

    /// The "in" block, with its pointers led to this object's records.
    ParamScanManagerStartScan& Bind();

    ParamScanManagerStartScan request;
    TaskRecord task;
    bool hasAccess = false;  ///< Whether the task points to the next two.
    RawEvent access;
    EventReport report;

private:
    ScanTask() = default;

    std::vector<ScanData> m_items;
    std::list<WString> m_locators;
};

}  // namespace oxel::test
