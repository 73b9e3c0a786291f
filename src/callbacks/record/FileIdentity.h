// What identifies a detected file: its hashes, its signers and the processes that led to the access.
// No failure here stops a scan; the record keeps what it had.
#pragma once

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

struct ScanData;

/// The SHA-1, the MD5 and the size of a file.
Status GetFileHashes(PluginInterfaceOrganizer* organizer, const WCHAR* path, SiFileStat& hashes);

/// Hashes the record's file by its path. The first hash stays, so that reports name the infected content even after
/// a clean.
Status CalcSha1(PluginInterfaceOrganizer* organizer, KoraScanParameter& record);

/// The same by reading an open file.
Status ReadFileContent(PluginInterfaceOrganizer* organizer, HANDLE file, KoraScanParameter& record);

/// Hashes through the item's open file when it has one, else by path.
void HashScannedFile(PluginInterfaceOrganizer* organizer, const ScanData& item, KoraScanParameter& record);

Status SetFileSigner(PluginInterfaceOrganizer* organizer, KoraScanParameter& record);

Status SetProcessChainInfo(PluginInterfaceOrganizer* organizer, KoraScanParameter& record);

}  // namespace oxel
