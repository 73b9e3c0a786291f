#include "filescan/realtime/DenyLists.h"

#include <new>
#include <string_view>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

constexpr DenyRecord EVENT_LIST{.eventList = true};
constexpr DenyRecord ASYNC_LIST{.asyncList = true};

Status CallPluginInterface(PluginInterfaceOrganizer* organizer, CommandId command, const DenyRecord& record) {
    const PluginInterfaceClass lfa(organizer, ID_INTERFACE_LFA);
    return lfa.IsAcquired() ? lfa.CallFunc(command, &record) : OXEL_ERR_INTERFACE_MISSING;
}

Status SendSwitch(PluginInterfaceOrganizer* organizer, const DenyRecord& list, bool on, std::string_view operation) {
    const Status status = on ? OXEL_SUCCESS : CallPluginInterface(organizer, CMD_DENY_LIST_SWITCH, list);
    LOG_TRACE << operation << ": " << on << ", ret=" << status;
    return status;
}

/// Never throws, as destructors take their paths off with it.
void SendPath(PluginInterfaceOrganizer* organizer, CommandId command, DenyRecord list, const WString& path,
              std::string_view operation) noexcept {
    try {
        // A long network path comes out as "UNC\server\...", and the service has always been given it that way.
        WString normalised = path;
        std::ignore = NormalizeFilePath(normalised);
        list.path = normalised.c_str();
        const Status status = CallPluginInterface(organizer, command, list);
        LOG_TRACE << operation << ": " << normalised << ", ret=" << status;
    } catch (const std::bad_alloc&) {
        LOG_TRACE << operation << ": " << path << ", ret=" << OXEL_ERR_OUT_OF_MEMORY;
    }
}

}  // namespace

CEventDenyListHelper::~CEventDenyListHelper() {
    std::ignore = EventDenyListFunctionSwitch(false);
}

Status CEventDenyListHelper::EventDenyListFunctionSwitch(bool on) {
    m_bEventDenyListEnable = on;
    return SendSwitch(m_organizer, EVENT_LIST, on, "CEventDenyListHelper::EventDenyListFunctionSwitch");
}

void CEventDenyListHelper::InsertDenyFilePath(const WString& path) const {
    constexpr std::string_view operation = "CEventDenyListHelper::InsertDenyFilePath";
    const bool enabled = m_bEventDenyListEnable;
    LOG_TRACE << operation << ": m_bEventDenyListEnable=" << enabled << ", pwszDenyPath = " << path;
    if (enabled) {
        SendPath(m_organizer, CMD_DENY_LIST_INSERT_PATH, EVENT_LIST, path, operation);
    }
}

void CEventDenyListHelper::EraseEventDenyPath(const WString& path) const {
    SendPath(m_organizer, CMD_DENY_LIST_ERASE_PATH, EVENT_LIST, path, "CEventDenyListHelper::EraseEventDenyPath");
}

void CEventDenyListHelper::EraseCollectedPaths(CDenyItem& collector) const {
    for (const WString& path : collector.m_paths) {
        EraseEventDenyPath(path);
    }
    collector.m_paths.clear();
}

void CDenyItem::InsertDenyListPath(WStringView path) {
    LOG_TRACE << "CDenyItem::InsertDenyListPath() pwszDenyPath =" << path;
    m_helper.InsertDenyFilePath(*m_paths.emplace(path).first);
}

CAsyncDenyHelper::~CAsyncDenyHelper() {
    std::ignore = FunctionSwitch(false);
}

Status CAsyncDenyHelper::FunctionSwitch(bool on) {
    m_enabled = on;
    return SendSwitch(m_organizer, ASYNC_LIST, on, "CAsyncDenyHelper::FunctionSwitch");
}

void CAsyncDenyHelper::InsertDenyPath(const WString& path) const {
    if (m_enabled) {
        SendPath(m_organizer, CMD_DENY_LIST_INSERT_PATH, ASYNC_LIST, path, "CAsyncDenyHelper::InsertDenyPath");
    }
}

void CAsyncDenyHelper::EraseDenyPath(const WString& path) const {
    SendPath(m_organizer, CMD_DENY_LIST_ERASE_PATH, ASYNC_LIST, path, "CAsyncDenyHelper::EraseDenyPath");
}

}  // namespace oxel
