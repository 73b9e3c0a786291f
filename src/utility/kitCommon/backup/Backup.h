// The backup file of a detection: reserved empty before the action, which may fill it, and locked down afterwards.
#pragma once

#include <cstddef>

#include "platform/WString.h"
#include "platform/abi/Organizer.h"

namespace oxel {

struct KoraScanParameter;
struct ScanRequestHeader;

/// Reserves a backup file and names it in the record's message, unless that names one already. Gives the new file's
/// path, which the caller hands to `DeleteOrMoveBackupFile` after the action; empty when none was made.
[[nodiscard]] WString AssignBackupPath(bool backupNeeded, PluginInterfaceOrganizer* organizer,
                                       KoraScanParameter& record);

/// Restricts the file, and deletes it (at the next restart, if need be) when nothing was written into it.
void DeleteOrMoveBackupFile(const WString& path);

/// Reserves a file and opens it to Everyone: the action runs as the requester and must write it. Empty on failure.
[[nodiscard]] WString CreateBackupFile(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header);

/// Creates an empty file with a random name in the backup folder of the header's scan context.
bool GenerateBackupPath(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header, WString& path);

/// "A", random characters, a dot, random characters.
[[nodiscard]] WString MakeRandomBackupName(std::size_t beforeDot, std::size_t afterDot);

/// Digits and capital letters.
void AppendRandomChars(WString& text, std::size_t count);

}  // namespace oxel
