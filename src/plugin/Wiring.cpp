#include "plugin/Wiring.h"

#include <memory>
#include <tuple>

#include "callbacks/suspicious/AsyncXdrWorker.h"
#include "filescan/FileScanHandler.h"
#include "filescan/journal/JournalScanManager.h"
#include "handlers/memory/MemoryScanHandler.h"
#include "handlers/memory/ProcessMemoryScanHandler.h"
#include "handlers/process/ProcessScanHandler.h"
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
    manager.StartSuspiciousQueue([organizer = manager.Organizer()](OXEL_DataHandleWrapper& message) {
        std::ignore = AsyncXdrWorker(organizer, message);
    });
    manager.Journal().SetFactory([](JournalPolicy policy) { return std::make_shared<JournalScanManager>(policy); });

    AddHandler<FileScanHandler>(manager, ScanType::File);
    AddHandler<MemoryScanHandler>(manager, ScanType::Memory);
    AddHandler<ProcessMemoryScanHandler>(manager, ScanType::ProcessMemory);
    AddHandler<ProcessScanHandler>(manager, ScanType::Process);
}

}  // namespace oxel
