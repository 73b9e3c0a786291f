/*
 * Takes one list of process ids and sends a record for each process, followed, if wanted, by
 * records for its modules and for the files on its command line. Those start as copies of the
 * process's record, so they carry its members too. The set of delivered files spans the whole run,
 * so a file goes out only for the first process that uses it. Send notes a stop in m_stopped,
 * which the other methods rely on.
 */
#include "standin/siblings/enumeration/ProcessWalk.h"

#include <tuple>

#include "platform/enumeration/WideJson.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

WString NameOf(const fs::path& file) {
    // A file without a Windows path still gets a name: its host path as UTF-16.
    return portable::ToWindowsPath(file).value_or(portable::ToUtf16(portable::NarrowText(file)));
}

}  // namespace

Status ProcessWalk::Run() {
    const std::vector<ProcessId> ids = ListProcesses();
    // The ids are a snapshot: a process may have ended by the time it is visited, and one that
    // starts later is not seen.
    for (auto id = ids.begin(); id != ids.end() && !m_stopped; ++id) {
        VisitProcess(*id);
    }
    if (m_stopped) {
        return OXEL_ENUM_STOP;
    }
    return ids.empty() ? OXEL_ERR_QUERY_FAILED : OXEL_SUCCESS;  // this process, at least, runs
}

void ProcessWalk::VisitProcess(ProcessId id) {
    std::error_code error;
    const fs::path image = ImageOf(id, error);
    if (error) {
        // A kernel thread has no program, and a process that has ended has none any more.
        if (IsRunning(id) && !IsKernelThread(id)) {
            Skip(id, error.message());
        }
        return;
    }

    Json::Value item;
    item["Type"] = "process";
    item["PID"] = id;
    item["ParentPID"] = ParentOf(id);
    item["ImagePath"] = ToJsonText(NameOf(image));
    // The answer can be dropped, since Send itself remembers a stop. Any other answer leaves the
    // modules and command-line files to be sent all the same.
    std::ignore = Send(item);
    if (m_wanted.modules) {
        // The item is passed by value, so the module members do not turn up in the command-line
        // records.
        VisitModules(id, image, item);
    }
    if (m_wanted.commandLineFiles) {
        VisitCommandLine(id, item);
    }
}

void ProcessWalk::VisitModules(ProcessId id, const fs::path& image, Json::Value item) {
    const std::vector<MemoryRegion> modules = ModulesOf(id, image);
    if (modules.empty() && WindowsImageOf(id)) {
        Skip(id, "its modules cannot be listed");
    }
    item["Type"] = "module";
    for (std::uint32_t order = 0; order < modules.size(); ++order) {
        const MemoryRegion& module = modules[order];
        item["OrderNum"] = order;
        // The address is split into two 32-bit halves: 0x7FF612340000 gives 0x12340000 here and
        // 0x7FF6 as the upper part.
        item["ModuleBaseAddress"] = static_cast<std::uint32_t>(module.start);
        item["ModuleBaseAddressUpper"] = static_cast<std::uint32_t>(module.start >> 32);
        item["ModuleSize"] = static_cast<std::uint32_t>(module.end - module.start);
        const fs::path file = portable::FromNarrowText(module.name);
        if (IsAtItsPath(id, file)) {
            // The same item serves all modules of the process; each pass overwrites the members of
            // the one before.
            SendFile(file, "ModulePath", item);
        } else if (IsRunning(id)) {
            Skip(file, "process " + std::to_string(id) + " runs a file that is not at this path");
        }
    }
}

void ProcessWalk::VisitCommandLine(ProcessId id, Json::Value item) {
    item["Type"] = "cmdlinefile";
    for (const fs::path& file : CommandLineFilesOf(id)) {
        // Unlike a module, a file that fails this test is passed over without a report.
        if (IsAtItsPath(id, file)) {
            SendFile(file, "FilePath", item);
        }
    }
}

void ProcessWalk::SendFile(const fs::path& file, const char* member, Json::Value& item) {
    // Entered before it is sent, so a file that the caller could not open is not tried again for
    // another process.
    if (!m_delivered.insert(file).second) {
        return;
    }
    item[member] = ToJsonText(NameOf(file));
    // Such a file never reaches the engine, which reports on all the others.
    if (Send(item) == OXEL_ERR_OPEN_FAILED) {
        Skip(file, "cannot be opened");
    }
}

Status ProcessWalk::Send(const Json::Value& item) {
    // After a stop the slot is not called again, so the loops over modules and files may run on
    // without checking. The JSON text is a temporary that lives only until onRecord returns.
    const Status answer = m_stopped ? OXEL_ENUM_STOP : m_slot.onRecord(WriteWideJson(item).c_str(), m_slot.context);
    m_stopped = answer == OXEL_ENUM_STOP;
    return answer;
}

void ProcessWalk::Skip(ProcessId id, const std::string& reason) {
    const WString label = portable::ToUtf16("process " + std::to_string(id));
    m_listener.OnFailure({.location = label, .status = OXEL_ERR_OPEN_FAILED, .reason = "not scanned: " + reason});
}

void ProcessWalk::Skip(const fs::path& file, const std::string& reason) {
    // A file that many processes use is reported once in a run. The overload for processes keeps
    // no such record.
    if (m_skipped.insert(file).second) {
        const WString name = NameOf(file);
        m_listener.OnFailure({.location = name, .status = OXEL_ERR_OPEN_FAILED, .reason = "not scanned: " + reason});
    }
}

}  // namespace oxel::standin
