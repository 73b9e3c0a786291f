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
#include "standin/windows/TreeJournal.h"
#include "standin/windows/files/Descriptor.h"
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

struct IncrementalDrive::State {
    explicit State(const Target& target)
        : folder(target.path),
          file(StateFolder() / "journal.txt"),
          lock(LockMachine(target)),
          journal(std::make_shared<TreeJournal>(folder)) {}

    [[nodiscard]] std::string TakeSavedJournal() const;
    [[nodiscard]] std::string SealOf(std::string_view text) const;

    const fs::path folder;
    const fs::path file;
    const Descriptor lock;
    const std::shared_ptr<TreeJournal> journal;
    std::string conditions;
};

fs::path IncrementalDrive::MachineFolderOf(const Target& folder, const fs::path& stateFolder) {
    return stateFolder / "incremental" / DigestOf(folder.path.native());
}

IncrementalDrive::IncrementalDrive(const Target& folder) : m_state(std::make_unique<State>(folder)) {
    DiscardHiveIfDamaged();
    MapDrive(DRIVE_LETTER, m_state->folder, {.journal = m_state->journal});
}

IncrementalDrive::~IncrementalDrive() = default;

void IncrementalDrive::Resume(std::string_view conditions) {
    m_state->conditions = conditions;
    const std::string saved = m_state->TakeSavedJournal();
    const std::size_t sealEnd = saved.find('\n');
    std::istringstream journal(saved.substr(sealEnd + 1));
    if (saved.substr(0, sealEnd) != m_state->SealOf(journal.view()) || !m_state->journal->Load(journal)) {
        return;
    }
    // A run that ends well leaves the module at the journal's end. Any other position is not to be trusted.
    if (SavedPosition() != m_state->journal->Range().value().next) {
        m_state->journal->Delete();
        m_state->journal->Create();
    }
}

std::vector<fs::path> IncrementalDrive::Compare(const std::stop_token& stop) {
    return m_state->journal->Compare(stop);
}

bool IncrementalDrive::Keep(const std::set<fs::path>& unresolved) {
    for (const fs::path& path : unresolved) {
        m_state->journal->Forget(path);
    }
    std::ostringstream journal;
    m_state->journal->Save(journal);
    std::ofstream file(m_state->file, std::ios::binary);
    file << m_state->SealOf(journal.view()) << '\n' << journal.view() << std::flush;
    return file.good();
}

std::string IncrementalDrive::State::TakeSavedJournal() const {
    std::ostringstream saved;
    saved << std::ifstream(file, std::ios::binary).rdbuf();
    fs::remove_all(file);
    return saved.str();
}

/// The file's first line. It no longer fits when the rest is damaged or cut short, or the conditions have changed.
std::string IncrementalDrive::State::SealOf(std::string_view text) const {
    return DigestOf(folder.native()) + ' ' + DigestOf(conditions) + ' ' + DigestOf(text);
}

}  // namespace oxel::standin
