// The scripted journal's files on Windows: with the ids that Windows gives them.
#include "standin/windows/ScriptedJournal.h"

#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::standin {

std::optional<ScriptedJournal::Facts> ScriptedJournal::FindFile(const std::filesystem::path& file) {
    const ScopedHandle handle(
        CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!handle || !GetFileInformationByHandle(handle.Get(), &information)) {
        return std::nullopt;
    }
    return Facts{(std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                 information.dwFileAttributes};
}

WString ScriptedJournal::NameOf(const std::filesystem::path& file) {
    return file.filename().native();
}

}  // namespace oxel::standin
