// A copy of a real-time request that borrows nothing from it, for work that goes on after it has been answered.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Its records point at each other, so it stays where it was made. Its task is a copy, of the real-time context.
class DetachedRequest {
public:
    /// `request` has a raw event.
    DetachedRequest(PluginInterfaceOrganizer* organizer, const ParamStartScan& request);

    [[nodiscard]] ParamStartScan& Param() { return m_param; }
    [[nodiscard]] const RawEvent& Access() const { return m_access; }

    /// Whether it has the siblings without which no action can be taken.
    [[nodiscard]] bool HasSiblings() const;

private:
    void CopyTask(const TaskRecord& task);
    void CopyAccess(const RawEvent& access);
    void CopyReport(const EventReport& report);
    void CopyItem(const ScanData& item);

    PluginInterfaceClass m_engine;
    PluginInterfaceClass m_actionManager;
    PluginInterfaceClass m_lfa;
    PluginInterfaceClass m_ioPlugin;
    PluginInterfaceClass m_restoreEngine;
    PluginInterfaceClass m_noKorax{nullptr, ID_INTERFACE_KORAX};

    WString m_accessPath;
    RawEvent m_access;

    /// What the event report points to.
    struct {
        WString path;
        WString newPath;
        WString shareName;
        std::vector<std::byte> impersonationSid;
        std::vector<std::byte> clientAddress;
    } m_reportData;
    EventReport m_report;

    TaskRecord m_task;
    ScanControl m_control;
    ScanData m_item;
    PathSet m_skyqFailedPaths;
    ParamStartScan m_param;
};

}  // namespace oxel
