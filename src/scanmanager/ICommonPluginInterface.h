// What every object of the module can do: say who it is, and take a numbered command.
#pragma once

#include <cstdint>

#include "platform/abi/Status.h"
#include "platform/abi/module/PluginModule.h"

namespace oxel {

class ICommonPluginInterface {
public:
    ICommonPluginInterface() = default;
    ICommonPluginInterface(const ICommonPluginInterface&) = delete;
    ICommonPluginInterface& operator=(const ICommonPluginInterface&) = delete;
    virtual ~ICommonPluginInterface() = default;

    virtual std::uint32_t GetModuleID() const { return SCAN_MANAGER_MODULE_ID; }
    virtual std::uint32_t GetInterfaceID() const = 0;

    /// Leaves the record's last word as it is.
    virtual void GetVersion(ModuleVersion* version) const {
        if (version) {
            version->major = SCAN_MANAGER_VERSION.major;
            version->minor = SCAN_MANAGER_VERSION.minor;
            version->build = SCAN_MANAGER_VERSION.build;
        }
    }

    virtual Status CallFunc(CommandId command, void* in, void* out) = 0;
};

}  // namespace oxel
