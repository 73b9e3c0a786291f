// Moves the texts that a detection record borrows into its message, so that they live as long as the record.
#pragma once

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

/// Points the record at the object in which the engine has just met a detection or an error. A path stored for an
/// earlier object gives way, unless that one was detected.
void MoveRecordTo(KoraScanParameter& record, const WCHAR* path);

/// Stores each of the record's paths that its message does not hold yet, and points the record at the message's.
void CommitRecordPaths(KoraScanParameter& record);

/// The same, and the user of the access with them. `block` may be null.
void GetUserSidByProcessThreadId(PluginInterfaceOrganizer* organizer, KoraScanParameter& record,
                                 const KoraFileControlBlock* block);

}  // namespace oxel
