#include "filescan/pools/DetachedRequest.h"

#include <cstdint>
#include <cstring>

#include "platform/FixedText.h"

namespace oxel {
namespace {

// Each of these copies what `source` points to into `copy`, and gives the pointer that takes its place.

const WCHAR* KeepText(const WCHAR* source, WString& copy) {
    return source != nullptr ? copy.assign(source).c_str() : nullptr;
}

const WCHAR* KeepText(const WCHAR* source, std::uint32_t bytes, WString& copy) {
    if (source == nullptr) {
        return nullptr;
    }
    copy.resize((std::size_t{bytes} + 1) / sizeof(WCHAR));
    std::memcpy(copy.data(), source, bytes);
    return copy.c_str();
}

const void* KeepBytes(const void* source, std::uint32_t size, std::vector<std::byte>& copy) {
    if (source == nullptr) {
        return nullptr;
    }
    const auto* bytes = static_cast<const std::byte*>(source);
    copy.assign(bytes, bytes + size);
    return copy.data();
}

}  // namespace

DetachedRequest::DetachedRequest(PluginInterfaceOrganizer* organizer, const ParamStartScan& request)
    : m_engine(organizer, ID_INTERFACE_KORA_ENGINE),
      m_actionManager(organizer, ID_INTERFACE_ACTION_MANAGER),
      m_lfa(organizer, ID_INTERFACE_LFA),
      m_ioPlugin(organizer, ID_INTERFACE_IO_PLUGIN),
      m_restoreEngine(organizer, ID_INTERFACE_KRB_ENGINE),
      m_param{.control = &m_control,
              .item = &m_item,
              .engine = &m_engine,
              .actionManager = &m_actionManager,
              .lfa = &m_lfa,
              .ioPlugin = &m_ioPlugin,
              .restoreEngine = &m_restoreEngine,
              .korax = &m_noKorax,
              .skyqFailedPaths = &m_skyqFailedPaths} {
    CopyTask(request.Task());
    const PlatformEvent& event = request.Task().event;
    CopyAccess(*event.pOxel_Raw_Event);
    if (event.report != nullptr) {
        CopyReport(*event.report);
    }
    CopyItem(*request.item);

    m_control.task = &m_task;
    m_control.kind = request.control->kind;
    m_control.uiScanFlags = request.control->uiScanFlags;
}

bool DetachedRequest::HasSiblings() const {
    return m_engine.IsAcquired() && m_actionManager.IsAcquired() && m_lfa.IsAcquired() && m_restoreEngine.IsAcquired();
}

/// The request's own part goes along, as the records that the job sends name the request by it. The message is a copy
/// of its own: the sender may change or reuse its message once it has had its answer.
void DetachedRequest::CopyTask(const TaskRecord& task) {
    m_task.header = task.header;
    SetFieldText(m_task.header.ContextId, REALTIME_TRACKING_ID);
    m_task.command = task.command;
    m_task.group = task.group;
    m_task.priority = task.priority;
    SetFieldText(m_task.trackingId, task.TrackingId());
    m_task.message = task.message.Duplicate();
    m_task.event.eventId = task.event.eventId;
    m_task.event.rawEventSize = task.event.rawEventSize;
    m_task.dueTime = task.dueTime;
    m_task.raisedByModule = task.raisedByModule;
}

void DetachedRequest::CopyAccess(const RawEvent& access) {
    m_accessPath = ViewOrEmpty(access.path);
    m_access = access;
    m_access.path = m_accessPath.c_str();
    m_access.pathLength = static_cast<std::uint32_t>(m_accessPath.size());
    m_access.uiIoBufferSize = 0;
    m_access.pucIoBuffer = nullptr;
    m_access.fileAttributes = 0;
    m_access.flags = {};
    m_task.event.pOxel_Raw_Event = &m_access;
}

void DetachedRequest::CopyReport(const EventReport& report) {
    m_report = report;
    m_report.path = KeepText(report.path, m_reportData.path);
    m_report.newPath = KeepText(report.newPath, m_reportData.newPath);
    m_report.shareName = KeepText(report.shareName, report.shareNameLength, m_reportData.shareName);
    m_report.impersonationSid =
        KeepBytes(report.impersonationSid, report.impersonationSidLength, m_reportData.impersonationSid);
    m_report.clientAddress = KeepBytes(report.clientAddress, report.clientAddressLength, m_reportData.clientAddress);
    m_report.cacheIdentity = {};  // The cache entry is the request's, which has had its answer.
    m_task.event.report = &m_report;
}

/// The item's handle stays behind: it is the requester's, who may have closed it by the time it would be used.
void DetachedRequest::CopyItem(const ScanData& item) {
    m_item.type = item.type;
    m_item.locator = m_accessPath.c_str();
    m_item.file = {.options = item.file.options};
    m_item.status = item.status;
}

}  // namespace oxel
