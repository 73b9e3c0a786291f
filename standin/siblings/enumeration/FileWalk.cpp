#include "standin/siblings/enumeration/FileWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "platform/ScopeExit.h"
#include "standin/windows/FileNames.h"
#include "standin/windows/files/HostPath.h"

namespace oxel::standin {
namespace {

// The objects are written by hand because there is one for every file. Of the characters that JSON escapes, a Windows
// path can hold only the backslash.
void AppendText(WString& json, WStringView member, WStringView path) {
    json.append(TEXT(",\"")).append(member).append(TEXT("\":\""));
    for (std::size_t end = 0; (end = path.find(TEXT('\\'))) != WStringView::npos; path.remove_prefix(end + 1)) {
        json.append(path.substr(0, end)).append(TEXT("\\\\"));
    }
    json.append(path).append(TEXT("\""));
}

void AppendNumber(WString& json, WStringView member, std::uint32_t number) {
    char digits[std::numeric_limits<std::uint32_t>::digits10 + 1];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    json.append(TEXT(",\"")).append(member).append(TEXT("\":"));
    for (const char* digit = digits; digit != end; ++digit) {
        json += static_cast<WCHAR>(*digit);
    }
}

}  // namespace

Status FileWalk::OfFile(WStringView path) {
    const std::optional<HostPath> file = ParsePath(path);
    struct stat facts {};
    if (!file || lstat(file->text.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return OXEL_ERR_NOT_FOUND;
    }
    const std::size_t separator = path.rfind(TEXT('\\'));
    m_folder = path.substr(0, separator);
    return SendFile(path.substr(separator + 1), facts);
}

Status FileWalk::OfFolder(WStringView path, bool recurse) {
    const std::optional<HostPath> folder = ParsePath(path);
    if (!folder) {
        return OXEL_ERR_NOT_FOUND;
    }
    m_recurse = recurse;
    m_folder = path.substr(0, path.find_last_not_of(TEXT('\\')) + 1);
    return WalkFolder(AT_FDCWD, folder->text.c_str());
}

Status FileWalk::WalkFolder(int parent, const char* name) {
    if (const Status answer = SendFolder(); answer != OXEL_SUCCESS) {
        return answer == OXEL_ENUM_SKIP_FOLDER ? OXEL_SUCCESS : answer;
    }
    // Nothing below could be opened by its path. This also bounds the recursion.
    if (m_folder.size() >= PATH_MAX) {
        return Skip(m_folder, ENAMETOOLONG);
    }
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return Skip(m_folder, errno);
    }
    DIR* listing = fdopendir(folder);
    const ScopeExit closeFolder([&] { listing != nullptr ? closedir(listing) : close(folder); });
    if (listing == nullptr) {
        return Skip(m_folder, errno);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            return errno == 0 ? OXEL_SUCCESS : Skip(m_folder, errno);
        }
        if (VisitEntry(folder, entry->d_name) == OXEL_ENUM_STOP) {
            return OXEL_ENUM_STOP;
        }
    }
}

Status FileWalk::VisitEntry(int folder, const char* name) {
    if (name == std::string_view(".") || name == std::string_view("..")) {
        return OXEL_SUCCESS;
    }
    m_name.clear();
    AppendWindowsName(m_name, name);
    struct stat facts {};
    if (fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        return error == ENOENT ? OXEL_SUCCESS : Skip(m_folder + TEXT('\\') + m_name, error);
    }
    if (S_ISREG(facts.st_mode)) {
        return SendFile(m_name, facts);
    }
    if (!S_ISDIR(facts.st_mode) || !m_recurse) {
        return OXEL_SUCCESS;
    }
    const ScopeExit leave([this, length = m_folder.size()] { m_folder.resize(length); });
    m_folder.append(TEXT("\\")).append(m_name);
    return WalkFolder(folder, name);
}

Status FileWalk::SendFolder() {
    m_json = TEXT(R"({"Type":"folder")");
    AppendText(m_json, TEXT("FilePath"), m_folder);
    AppendNumber(m_json, TEXT("FileAttributes"), FILE_ATTRIBUTE_DIRECTORY);
    return Send();
}

Status FileWalk::SendFile(WStringView name, const struct stat& facts) {
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    if (m_folderMemberOf != m_folder) {  // the files of a folder come one after another
        m_folderMemberOf = m_folder;
        m_folderMember.clear();
        AppendText(m_folderMember, TEXT("FileFolder"), m_folder);
    }
    m_json = TEXT(R"({"Type":"file")");
    m_json += m_folderMember;
    AppendText(m_json, TEXT("FileName"), name);
    AppendNumber(m_json, TEXT("FileAttributes"), FILE_ATTRIBUTE_NORMAL);
    AppendNumber(m_json, TEXT("FileSizeHigh"), static_cast<std::uint32_t>(size >> 32));
    AppendNumber(m_json, TEXT("FileSizeLow"), static_cast<std::uint32_t>(size));
    return Send();
}

// Any answer but the two that steer the walk concerns that one item.
Status FileWalk::Send() {
    m_json += TEXT('}');
    const Status answer = m_slot.onRecord(m_json.c_str(), m_slot.context);
    return answer == OXEL_ENUM_STOP || answer == OXEL_ENUM_SKIP_FOLDER ? answer : OXEL_SUCCESS;
}

Status FileWalk::Skip(WStringView path, int error) {
    const std::string reason = "not scanned: " + std::generic_category().message(error);
    m_listener.OnFailure({.location = path, .status = OXEL_ERR_ACCESS_FAILED, .reason = reason});
    return OXEL_SUCCESS;
}

}  // namespace oxel::standin
