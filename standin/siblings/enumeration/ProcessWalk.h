// Hands the running processes, or the files that they use, to an enumeration's caller. A module is a file that is
// mapped as code. Each file is delivered once, for the first process that uses it.
#pragma once

#include <json/value.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/abi/services/Enumeration.h"
#include "standin/siblings/ScanListener.h"
#include "standin/siblings/processes/ProcessTable.h"

namespace oxel::standin {

class ProcessWalk {
public:
    struct Wanted {
        bool modules = false;
        bool commandLineFiles = false;
    };

    /// The listener hears of the processes and files that are out of reach.
    ProcessWalk(const EnumCallbackSlot& slot, ScanListener& listener, Wanted wanted)
        : m_slot(slot), m_listener(listener), m_wanted(wanted) {}

    /// OXEL_ENUM_STOP when the caller asked for it.
    Status Run();

private:
    void VisitProcess(ProcessId id);
    void VisitModules(ProcessId id, const std::filesystem::path& image, Json::Value item);
    void VisitCommandLine(ProcessId id, Json::Value item);
    void SendFile(const std::filesystem::path& file, const char* member, Json::Value& item);
    Status Send(const Json::Value& item);
    void Skip(ProcessId id, const std::string& reason);
    void Skip(const std::filesystem::path& file, const std::string& reason);

    const EnumCallbackSlot& m_slot;
    ScanListener& m_listener;
    const Wanted m_wanted;
    std::set<std::filesystem::path> m_delivered;
    std::set<std::filesystem::path> m_skipped;
    bool m_stopped = false;
};

}  // namespace oxel::standin
