// The ten entry points through which the host drives the module. No exception gets past them.
#include <exception>
#include <memory>
#include <new>

#include "platform/Log.h"
#include "platform/abi/module/PluginModule.h"
#include "plugin/FreshLife.h"
#include "plugin/ModuleInfo.h"
#include "plugin/Registration.h"
#include "plugin/Wiring.h"
#include "scanmanager/ScanManager.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel {
namespace {

/// Null while the module is not initialised.
PluginInterfaceOrganizer* g_pPluginInterfaceOrganizer = nullptr;

template <class Work>
Status Guarded(Work work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    } catch (const std::exception& error) {
        LOG_ERROR << "Unexpected exception: " << error.what();
        return OXEL_ERR_FAIL;
    } catch (...) {
        return OXEL_ERR_FAIL;
    }
}

// The manager belongs to the host's calls and not to a static owner: one that the host never uninitialised must not
// call into a host that has gone when the process ends.
Status CreateScanManager() {
    if (!g_pScanManager) {
        StartFreshLife();  // The host may have uninitialised the module before, and loads the same image again.
        auto manager = std::make_unique<ScanManager>(g_pPluginInterfaceOrganizer);
        Wire(*manager);
        g_pScanManager = manager.release();
    }
    return OXEL_SUCCESS;
}

Status ExpandTempPath() {
    return GetFullEnvVarString(TEXT("%oxel_temp_path%"), g_wstrOxelTempPath, true) ? OXEL_SUCCESS : OXEL_ERR_FAIL;
}

void DestroyScanManager() {
    std::unique_ptr<ScanManager>(g_pScanManager).reset();  // Work that it waits for still reaches it by the pointer.
    g_pScanManager = nullptr;
}

Status OnStart() {
    if (!g_pScanManager) {
        return OXEL_ERR_FAIL;
    }
    const Status status = g_pScanManager->Initialize();
    std::ignore = g_pScanManager->PostLoadSystemConfig();
    std::ignore = g_pScanManager->PostLoadScanOption();
    return status;
}

Status OnStop(Notification id) {
    if (g_pScanManager) {
        if (id == Notification::Shutdown) {
            if (const Status status = g_pScanManager->ScanBootVirus(); Failed(status)) {
                LOG_ERROR << "scan boot virus when shutdown failed. asResult=" << status;
            }
        }
        g_pScanManager->Stop();
    }
    return OXEL_NOTIFY_NOT_HANDLED;  // Though it was: this is the answer that hosts know.
}

Status Reply(NotificationData* data, const OXEL_DataHandleWrapper& reply) {
    if (!data) {
        return OXEL_INVALID_PARAM;
    }
    OXEL_DataHandleWrapper(data->reply).PutData(reply);
    return OXEL_SUCCESS;
}

Status OnNotify(Notification id, NotificationData* data) {
    switch (id) {
        case Notification::Start:
            return OnStart();
        case Notification::Stop:
        case Notification::Shutdown:
            return OnStop(id);
        case Notification::QueryModuleRecords:
            return Reply(data, ModuleRecordListReply());
        case Notification::QueryModuleInfo:
            return Reply(data, ModuleInfoReply());
        case Notification::Pause:
        case Notification::Resume:
            return OXEL_NOTIFY_NOT_HANDLED;
        case Notification::Idle:
        case Notification::ScanManagerStart:
        case Notification::ScanManagerStop:
            return OXEL_SUCCESS;
    }
    return OXEL_ERR_UNSUPPORTED_COMMAND;
}

}  // namespace
}  // namespace oxel

using namespace oxel;

Status Plugin_Interface_Initialize(PluginInterfaceOrganizer* organizer) noexcept {
    g_pPluginInterfaceOrganizer = organizer;
    const bool created = organizer && Succeeded(Guarded(CreateScanManager));
    std::ignore = Guarded(ExpandTempPath);
    return created ? OXEL_SUCCESS : OXEL_ERR_INIT_FAILED;
}

Status Plugin_Interface_PostInitialize() noexcept {
    if (!g_pPluginInterfaceOrganizer) {
        return OXEL_ERR_INIT_FAILED;
    }
    return Guarded([] {
        const Status status = ChangeRegistration(g_pPluginInterfaceOrganizer, Registration::Register);
        if (Succeeded(status) && g_pScanManager) {
            std::ignore = g_pScanManager->LoadSystemConfig();
            g_pScanManager->LoadRealtimeScanOption();
            g_pScanManager->QuerySKYQScanMode();
        }
        return status;
    });
}

Status Plugin_Interface_OnNotify(Notification id, void* /*unused*/, NotificationData* data) noexcept {
    return Guarded([=] { return OnNotify(id, data); });
}

Status Plugin_Interface_CallFunc(void* object, CommandId command, void* in, void* out) noexcept {
    if (!object) {
        return OXEL_ERR_FAIL;
    }
    return Guarded([=] { return static_cast<ICommonPluginInterface*>(object)->CallFunc(command, in, out); });
}

void* Plugin_Interface_QueryInterface(std::uint32_t interfaceId) noexcept {
    return interfaceId == SCAN_MANAGER_INTERFACE_ID ? static_cast<ICommonPluginInterface*>(g_pScanManager) : nullptr;
}

// No references are counted: the one object lives until the module is uninitialised.
void Plugin_Interface_Release(void* /*object*/) noexcept {}

std::uint32_t Plugin_Interface_GetModuleID() noexcept {
    return SCAN_MANAGER_MODULE_ID;
}

void Plugin_Interface_GetModuleVersion(ModuleVersion* version) noexcept {
    if (version) {
        *version = SCAN_MANAGER_VERSION;
    }
}

Status Plugin_Interface_PreUninitialize() noexcept {
    if (!g_pPluginInterfaceOrganizer) {
        return OXEL_ERR_UNINIT_FAILED;
    }
    return Guarded([] {
        if (g_pScanManager) {
            std::ignore = g_pScanManager->Uninitialize();
        }
        return ChangeRegistration(g_pPluginInterfaceOrganizer, Registration::Unregister);
    });
}

Status Plugin_Interface_Uninitialize() noexcept {
    DestroyScanManager();
    g_pPluginInterfaceOrganizer = nullptr;
    return OXEL_SUCCESS;
}
