// The hooks of the Linux stand-in of Windows, for a test built for real Windows. There is nothing to hook, so each
// throws: a test that needs one skips first, with OXEL_NEEDS_STANDIN, and one that forgot fails where it uses it.
#include <stdexcept>
#include <string>
#include <utility>

#include "standin/windows/Clock.h"
#include "standin/windows/CpuLoad.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "standin/windows/Libraries.h"
#include "standin/windows/ScriptedJournal.h"
#include "standin/windows/StateFolder.h"

namespace oxel::standin {
namespace {

[[noreturn]] void NotAvailable(const char* what) {
    throw std::logic_error(std::string(what) +
                           " is only in the Linux stand-in of Windows: skip with OXEL_NEEDS_STANDIN");
}

}  // namespace

ScopedFault::ScopedFault(std::string call, DWORD error, FaultFilter filter)
    : m_call(std::move(call)), m_error(error), m_filter(std::move(filter)) {
    NotAvailable("An injected fault");
}

ScopedFault::~ScopedFault() = default;

std::size_t ScopedFault::Hits() const {
    NotAvailable("An injected fault");
}

void AdvanceClock(std::chrono::nanoseconds) {
    NotAvailable("The steered clock");
}

ScopedClockSpeed::ScopedClockSpeed(unsigned) : m_previous(0) {
    NotAvailable("The steered clock");
}

ScopedClockSpeed::~ScopedClockSpeed() = default;

bool AwaitTimedWait(std::chrono::milliseconds, std::size_t) {
    NotAvailable("The steered clock");
}

ScopedCpuLoad::ScopedCpuLoad(unsigned, unsigned) {
    NotAvailable("A scripted CPU load");
}

ScopedCpuLoad::~ScopedCpuLoad() = default;

void ScopedCpuLoad::Change(unsigned, unsigned) {
    NotAvailable("A scripted CPU load");
}

void MapDrive(WCHAR, const std::filesystem::path&, DriveOptions) {
    NotAvailable("A scripted drive");
}

void AttachDisk(unsigned, const std::filesystem::path&) {
    NotAvailable("A scripted disk");
}

WString DeviceNameOf(WCHAR) {
    NotAvailable("A scripted drive");
}

WString VolumeGuidPathOf(WCHAR) {
    NotAvailable("A scripted drive");
}

std::optional<WString> ToWindowsPath(const std::filesystem::path&) {
    NotAvailable("The stand-in's drives");
}

std::optional<std::filesystem::path> ToHostPath(WStringView) {
    NotAvailable("The stand-in's drives");
}

ScriptedJournal::ScriptedJournal() {
    NotAvailable("A scripted change journal");
}

USN ScriptedJournal::Append(const std::filesystem::path&, DWORD, std::optional<std::int64_t>) {
    NotAvailable("A scripted change journal");
}

void ScriptedJournal::Purge(USN) {
    NotAvailable("A scripted change journal");
}

std::optional<JournalRange> ScriptedJournal::Range() const {
    NotAvailable("A scripted change journal");
}

void ScriptedJournal::Create() {
    NotAvailable("A scripted change journal");
}

void ScriptedJournal::Delete() {
    NotAvailable("A scripted change journal");
}

std::vector<JournalRecord> ScriptedJournal::Records(USN, std::size_t) const {
    NotAvailable("A scripted change journal");
}

std::optional<std::filesystem::path> ScriptedJournal::PathOf(std::uint64_t) const {
    NotAvailable("A scripted change journal");
}

void SetStateFolder(const std::filesystem::path&) {
    NotAvailable("The stand-in's state folder");
}

std::filesystem::path StateFolder() {
    NotAvailable("The stand-in's state folder");
}

ScopedSystemLibrary::ScopedSystemLibrary(std::basic_string<WCHAR>, Exports) : m_module(nullptr) {
    NotAvailable("A scripted system library");
}

ScopedSystemLibrary::~ScopedSystemLibrary() = default;

}  // namespace oxel::standin
