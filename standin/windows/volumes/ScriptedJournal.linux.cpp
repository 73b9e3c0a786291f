// The scripted journal's files on Linux: the host's own, by their inode numbers.
#include "standin/windows/ScriptedJournal.h"

#include <fcntl.h>

#include "standin/windows/FileNames.h"
#include "standin/windows/files/FileFacts.h"

namespace oxel::standin {

std::optional<ScriptedJournal::Facts> ScriptedJournal::FindFile(const std::filesystem::path& file) {
    const std::optional<FileFacts> facts = FactsOf(Descriptor(open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
    if (!facts) {
        return std::nullopt;
    }
    return Facts{facts->id.inode, facts->attributes};
}

WString ScriptedJournal::NameOf(const std::filesystem::path& file) {
    return ToWindowsName(file.filename().native());
}

}  // namespace oxel::standin
