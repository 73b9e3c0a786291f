#include "support/JournalDrive.h"

#include "standin/windows/Drives.h"

namespace oxel::test {

struct JournalDrive::Hooks {};

JournalDrive::JournalDrive(WCHAR letter, const std::filesystem::path& folder,
                           std::shared_ptr<standin::ChangeJournal> journal)
    : m_root({letter, TEXT(':'), TEXT('\\')}) {
    standin::MapDrive(letter, folder, {.journal = std::move(journal)});
}

JournalDrive::~JournalDrive() = default;

}  // namespace oxel::test
