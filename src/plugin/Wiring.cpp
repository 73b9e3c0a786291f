#include "plugin/Wiring.h"

#include <memory>

#include "filescan/FileScanHandler.h"
#include "filescan/journal/JournalScanManager.h"
#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

template <class Handler>
void AddHandler(ScanManager& manager, ScanType type) {
    manager.SetHandlerFactory(type,
                              [](PluginInterfaceOrganizer* organizer) { return std::make_unique<Handler>(organizer); });
}

}  // namespace

void Wire(ScanManager& manager) {
    manager.Journal().SetFactory([](JournalPolicy policy) { return std::make_shared<JournalScanManager>(policy); });
    AddHandler<FileScanHandler>(manager, ScanType::File);
}

}  // namespace oxel
