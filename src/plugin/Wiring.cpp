#include "plugin/Wiring.h"

#include <memory>
#include <tuple>

#include "callbacks/suspicious/AsyncXdrWorker.h"
#include "filescan/FileScanHandler.h"
#include "filescan/journal/JournalScanManager.h"
#include "handlers/amsi/AMSIFileScanHandler.h"
#include "handlers/boot/BootScanHandler.h"
#include "handlers/census/CobraScanHandler.h"
#include "handlers/census/ViperScanHandler.h"
#include "handlers/cleanup/GRXScanHandler.h"
#include "handlers/memory/MemoryScanHandler.h"
#include "handlers/memory/ProcessMemoryScanHandler.h"
#include "handlers/pem/PEMHandler.h"
#include "handlers/process/ProcessScanHandler.h"
#include "handlers/spyware/SpywareScanHandler.h"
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

    AddHandler<GRXScanHandler>(manager, ScanType::VulnerabilityAssessment);
    AddHandler<GRXScanHandler>(manager, ScanType::Trojan);
    AddHandler<BootScanHandler>(manager, ScanType::Boot);
    AddHandler<FileScanHandler>(manager, ScanType::File);
    AddHandler<MemoryScanHandler>(manager, ScanType::Memory);
    AddHandler<ProcessMemoryScanHandler>(manager, ScanType::ProcessMemory);
    AddHandler<ProcessScanHandler>(manager, ScanType::Process);
    AddHandler<SpywareScanHandler>(manager, ScanType::Spyware);
    AddHandler<PEMHandler>(manager, ScanType::PolicyEnforcement);
    AddHandler<AMSIFileScanHandler>(manager, ScanType::AmsiBuffer);
    AddHandler<CobraScanHandler>(manager, ScanType::Cobra);
    AddHandler<ViperScanHandler>(manager, ScanType::Viper);
}

}  // namespace oxel
