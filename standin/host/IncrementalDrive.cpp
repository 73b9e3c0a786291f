#include "standin/host/IncrementalDrive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "standin/windows/Drives.h"
#include "standin/windows/StateFolder.h"
#include "standin/windows/registry/Hive.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

constexpr WCHAR DRIVE_LETTER = IncrementalDrive::ROOT[0];

/// Tells texts apart that differ by accident. Whoever could forge a match owns the state folder anyway.
std::string DigestOf(std::string_view text) {
    return std::to_string(std::hash<std::string_view>()(text));
}

Descriptor LockMachine(const Target& folder) {
    Descriptor lock(open((StateFolder() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!lock || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        const std::string reason =
            errno == EWOULDBLOCK ? "another incremental scan of it is running" : std::generic_category().message(errno);
        throw std::runtime_error(folder.given + ": " + reason);
    }
    return lock;
}

/// Where the module is going to read on from; 0 when it has no position.
USN SavedPosition() {
    const WString path = WString(TEXT("SOFTWARE\\Quorvane\\OXEL\\JournalScan\\")) + DRIVE_LETTER;
    USN position = 0;
    if (HKEY key = nullptr; RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = sizeof position;
        RegQueryValueExW(key, TEXT("NextStartUsn"), nullptr, nullptr, reinterpret_cast<BYTE*>(&position), &size);
        RegCloseKey(key);
    }
    return position;
}

}  // namespace

fs::path IncrementalDrive::MachineFolderOf(const Target& folder, const fs::path& stateFolder) {
    return stateFolder / "incremental" / DigestOf(folder.path.native());
}

IncrementalDrive::IncrementalDrive(const Target& folder)
    : m_folder(folder.path),
      m_file(StateFolder() / "journal.txt"),
      m_lock(LockMachine(folder)),
      m_journal(std::make_shared<TreeJournal>(m_folder)) {
    DiscardHiveIfDamaged();
    MapDrive(DRIVE_LETTER, m_folder, {.journal = m_journal});
}

void IncrementalDrive::Resume(std::string_view conditions) {
    m_conditions = conditions;
    const std::string saved = TakeSavedJournal();
    const std::size_t sealEnd = saved.find('\n');
    std::istringstream journal(saved.substr(sealEnd + 1));
    if (saved.substr(0, sealEnd) != SealOf(journal.view()) || !m_journal->Load(journal)) {
        return;
    }
    // A run that ends well leaves the module at the journal's end. Any other position is not to be trusted.
    if (SavedPosition() != m_journal->Range().value().next) {
        m_journal->Delete();
        m_journal->Create();
    }
}

bool IncrementalDrive::Keep(const std::set<fs::path>& unresolved) {
    for (const fs::path& path : unresolved) {
        m_journal->Forget(path);
    }
    std::ostringstream journal;
    m_journal->Save(journal);
    std::ofstream file(m_file, std::ios::binary);
    file << SealOf(journal.view()) << '\n' << journal.view() << std::flush;
    return file.good();
}

std::string IncrementalDrive::TakeSavedJournal() const {
    std::ostringstream saved;
    saved << std::ifstream(m_file, std::ios::binary).rdbuf();
    fs::remove_all(m_file);
    return saved.str();
}

/// The file's first line. It no longer fits when the rest is damaged or cut short, or the conditions have changed.
std::string IncrementalDrive::SealOf(std::string_view journal) const {
    return DigestOf(m_folder.native()) + ' ' + DigestOf(m_conditions) + ' ' + DigestOf(journal);
}

}  // namespace oxel::standin
