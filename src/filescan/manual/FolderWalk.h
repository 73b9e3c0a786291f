// Has the enumeration service walk the target of a manual scan, and answers every entry that it reports.
#pragma once

#include "filescan/manual/ManualFileScanner.h"
#include "platform/enumeration/EnumRecords.h"

namespace oxel {

class MetricsTimer;

/// Belongs to the thread that started the scan. The status of the last file is left in the parameter.
class FolderWalk {
public:
    /// With a pool in the parameter the files are handed to it; without, they are scanned at once, in the
    /// parameter's engine context.
    FolderWalk(PluginInterfaceOrganizer* organizer, const ManualFileScanner& scanner)
        : m_organizer(organizer), m_scanner(scanner), m_param(scanner.Param()) {}

    /// Walks a folder or a drive, or the one file of an item that is a file.
    Status EnumerateFolder(const WString& path, bool recurse, EnumFlags flags);

    /// Walks the files that the autorun locations of the parameter's user name.
    Status EnumerateAutoruns(EnumFlags flags);

    /// The callback of every enumeration. A record's caller values are the walk and its parameter.
    /// Answers OXEL_SUCCESS to go on, OXEL_ENUM_SKIP_FOLDER or OXEL_ENUM_STOP.
    static Status EnumFileCB(EnumRecordType type, const void* record);

private:
    template <typename Record>
    static Status Route(const void* record, Status (FolderWalk::*answer)(const Record&, MetricsTimer&));

    Status OnFolder(const EnumFolderRecord& folder, MetricsTimer& timer);
    Status OnFile(const EnumFileRecord& found, MetricsTimer& timer);
    Status OnStream(const EnumAdsRecord& stream, MetricsTimer& timer);
    Status OnAutorun(const EnumAutorunRecord& entry, MetricsTimer& timer);

    bool IsInScanCache(const WCHAR* plainPath) const;
    bool LookupEntry(WStringView path) const;
    void MarkVisited(WStringView path);

    /// Waits out a pause, and gives OXEL_MANUAL_SCAN_STOPPED once the scan is stopped.
    Status KoraScanFile(const FileItem& file);

    PluginInterfaceOrganizer* const m_organizer;
    const ManualFileScanner& m_scanner;
    ParamStartScan& m_param;
};

}  // namespace oxel
