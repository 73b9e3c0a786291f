/*
 * Drives the module through its life: identity check, start, and an orderly stop. The constructor
 * and destructor share Shutdown(), so a start that fails half-way is undone by the same steps as a
 * normal end.
 */
#include "standin/host/Module.h"

#include <stdexcept>
#include <string>

#include "platform/ScopeExit.h"
#include "standin/host/Escape.h"

namespace oxel::standin {
namespace {

void Require(Status status, const char* step) {
    if (Failed(status)) {
        throw std::runtime_error(std::string("hubScanManager failed to ") + step + ": " + StatusText(status));
    }
}

}  // namespace

Module::Module(InterfaceOrganizer& organizer) : m_organizer(organizer) {
    // The identity is checked before anything is started, so a wrong module is turned away without
    // a call to Shutdown().
    ModuleVersion version;
    m_getVersion(&version);
    if (m_getModuleId() != SCAN_MANAGER_MODULE_ID || version.major != SCAN_MANAGER_VERSION.major) {
        throw std::runtime_error(m_library.FileName() + " is not the module that this host was built for");
    }
    // A constructor that throws gets no destructor call, so this guard does the cleaning up until
    // Start() has succeeded.
    ScopeExit undo([this] { Shutdown(); });
    Start();
    undo.Dismiss();
}

Module::~Module() {
    Shutdown();
}

void Module::Start() {
    Require(m_initialize(&m_organizer), "initialise");
    m_scanManager = m_queryInterface(SCAN_MANAGER_INTERFACE_ID);
    m_organizer.Register(ID_INTERFACE_SCAN_MANAGER, *this);
    Require(m_postInitialize(), "register");
    NotificationData data;
    Require(m_onNotify(Notification::Start, nullptr, &data), "start");
}

// Each step is safe after a start that failed half-way, and none has a failure that the host could mend.
void Module::Shutdown() {
    NotificationData data;
    std::ignore = m_onNotify(Notification::Stop, nullptr, &data);
    std::ignore = m_preUninitialize();
    // Removed before the release, so that the organizer no longer hands out a module whose
    // interface is gone.
    m_organizer.Remove(ID_INTERFACE_SCAN_MANAGER);
    m_release(m_scanManager);
    std::ignore = m_uninitialize();
}

// Called from the initialisers of the function pointers, which is why m_library must be declared
// before them.
void* Module::FindExport(const char* name) const {
    void* address = m_library.Find(name);
    if (address == nullptr) {
        throw std::runtime_error(m_library.FileName() + " lacks " + name);
    }
    return address;
}

}  // namespace oxel::standin
