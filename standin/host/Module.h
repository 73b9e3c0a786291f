// hubScanManager, loaded at run time and reached through its exports alone.
#pragma once

#include "platform/abi/module/PluginModule.h"
#include "standin/host/Library.h"
#include "standin/siblings/InterfaceOrganizer.h"

namespace oxel::standin {

/// While it lives, the module runs and the organizer hands it out as ID_INTERFACE_SCAN_MANAGER.
class Module final : public Sibling {
public:
    /// Throws std::runtime_error when the module cannot be loaded or refuses to start.
    explicit Module(InterfaceOrganizer& organizer);
    /// Returns once the actions that the module still had pending have been carried out.
    ~Module() override;

    Status CallFunc(CommandId command, void* in, void* out) override {
        return m_callFunc(m_scanManager, command, in, out);
    }

private:
    void Start();
    void Shutdown();
    [[nodiscard]] void* FindExport(const char* name) const;

    InterfaceOrganizer& m_organizer;
    const Library m_library{"hubScanManager"};

#define OXEL_EXPORT(name) reinterpret_cast<decltype(&(name))>(FindExport(#name))
    decltype(&Plugin_Interface_GetModuleID) m_getModuleId = OXEL_EXPORT(Plugin_Interface_GetModuleID);
    decltype(&Plugin_Interface_GetModuleVersion) m_getVersion = OXEL_EXPORT(Plugin_Interface_GetModuleVersion);
    decltype(&Plugin_Interface_Initialize) m_initialize = OXEL_EXPORT(Plugin_Interface_Initialize);
    decltype(&Plugin_Interface_PostInitialize) m_postInitialize = OXEL_EXPORT(Plugin_Interface_PostInitialize);
    decltype(&Plugin_Interface_OnNotify) m_onNotify = OXEL_EXPORT(Plugin_Interface_OnNotify);
    decltype(&Plugin_Interface_QueryInterface) m_queryInterface = OXEL_EXPORT(Plugin_Interface_QueryInterface);
    decltype(&Plugin_Interface_CallFunc) m_callFunc = OXEL_EXPORT(Plugin_Interface_CallFunc);
    decltype(&Plugin_Interface_Release) m_release = OXEL_EXPORT(Plugin_Interface_Release);
    decltype(&Plugin_Interface_PreUninitialize) m_preUninitialize = OXEL_EXPORT(Plugin_Interface_PreUninitialize);
    decltype(&Plugin_Interface_Uninitialize) m_uninitialize = OXEL_EXPORT(Plugin_Interface_Uninitialize);
#undef OXEL_EXPORT

    void* m_scanManager = nullptr;
};

}  // namespace oxel::standin
