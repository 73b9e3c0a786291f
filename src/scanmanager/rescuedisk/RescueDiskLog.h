// Imports what a rescue disk found while the machine was booted into another system.
#pragma once

#include <atomic>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/Organizer.h"
#include "platform/enumeration/EnumRecords.h"
#include "scanmanager/rescuedisk/PartitionMaps.h"

namespace oxel {

class RescueDiskLog {
public:
    static RescueDiskLog& GetInstance();

    /// Makes the instance new, as a freshly loaded module has it, so that its next import runs. The sessions already
    /// imported are not read again: the configuration names the last one. Call it only while no thread of the module
    /// runs.
    static void Reset();

    /// Imports the sessions that are newer than the last one imported. Only the first call in the module's life does
    /// anything, whether or not it succeeds.
    Status ParseRescueDiskLog(PluginInterfaceOrganizer* organizer);

private:
    static Status EnumLogFolderCB(EnumRecordType type, const void* record);

    Status ParseSessions(PluginInterfaceOrganizer* organizer);
    void ImportSession(PluginInterfaceOrganizer* organizer, const WString& sessionFolder, const WString& session) const;

    std::atomic<bool> m_hasRun = false;
    WString m_folder;  ///< With its closing backslash.
    PartitionMaps m_partitions;
    std::vector<WString> m_newSessions;
};

}  // namespace oxel
