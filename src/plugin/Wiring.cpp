#include "plugin/Wiring.h"

#include <memory>

#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

template <class Handler>
void AddHandler(ScanManager& manager, ScanType type) {
    manager.SetHandlerFactory(type,
                              [](PluginInterfaceOrganizer* organizer) { return std::make_unique<Handler>(organizer); });
}

}  // namespace

void Wire([[maybe_unused]] ScanManager& manager) {}

}  // namespace oxel
