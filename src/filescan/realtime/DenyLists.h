// The raw file access's two deny lists, which go on refusing a blocked file until its action has been taken.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/WString.h"
#include "platform/abi/Organizer.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

class CDenyItem;

/// The event deny list: holds a file, its host file and its folder for the length of one blocking scan.
/// It is switched off when the helper is destroyed.
class CEventDenyListHelper {
public:
    explicit CEventDenyListHelper(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}
    ~CEventDenyListHelper();

    [[nodiscard]] bool IsFeatureEnabled() const { return m_bEventDenyListEnable; }

    /// Only switching off is sent on: the service then empties the list.
    Status EventDenyListFunctionSwitch(bool on);

    void InsertDenyFilePath(const WString& path) const;
    /// Sent whatever the switch, which may have changed since the path went in.
    void EraseEventDenyPath(const WString& path) const;
    void EraseCollectedPaths(CDenyItem& collector) const;

private:
    std::atomic<bool> m_bEventDenyListEnable = false;
    PluginInterfaceOrganizer* const m_organizer;
};

/// The paths that one scan has put on the event deny list. They are taken off again when it is destroyed.
class CDenyItem {
public:
    explicit CDenyItem(const CEventDenyListHelper& helper) : m_helper(helper) {}
    CDenyItem(const CDenyItem&) = delete;
    CDenyItem& operator=(const CDenyItem&) = delete;
    ~CDenyItem() { m_helper.EraseCollectedPaths(*this); }

    [[nodiscard]] bool IsFeatureEnabled() const { return m_helper.IsFeatureEnabled(); }
    void InsertDenyListPath(WStringView path);

private:
    friend CEventDenyListHelper;

    PathSet m_paths;
    const CEventDenyListHelper& m_helper;
};

/// The asynchronous deny list: holds a file from the answer to its request until the pool has acted on it.
/// It is switched off when the helper is destroyed.
class CAsyncDenyHelper {
public:
    explicit CAsyncDenyHelper(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}
    ~CAsyncDenyHelper();

    /// Only switching off is sent on: the service then empties the list.
    Status FunctionSwitch(bool on);

    void InsertDenyPath(const WString& path) const;
    /// Sent whatever the switch, which may have changed since the path went in.
    void EraseDenyPath(const WString& path) const;

private:
    std::atomic<bool> m_enabled = false;
    PluginInterfaceOrganizer* const m_organizer;
};

}  // namespace oxel
