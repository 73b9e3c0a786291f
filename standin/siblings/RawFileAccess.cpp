/*
 * Serves raw file access commands, a store of backup data and two deny lists. CallFunc checks the
 * pointers a command needs and dispatches on it. The function table holds free functions that work
 * on system handles alone, so calls through it touch neither the object nor its mutex. OfferBackup
 * hands out a context that ReadBackup later resolves, and ChangeDenyList edits the lists that
 * IsDenied consults; all four hold m_mutex while they touch that state.
 */
#include "standin/siblings/RawFileAccess.h"

#include <algorithm>
#include <utility>

#include "standin/siblings/FileDriver.h"

namespace oxel::standin {
namespace {

/// Full access here is what a scan needs: asking to write would make a read-only file unreadable.
DWORD GrantedAccess(DWORD access) {
    return access == LFA_FULL_ACCESS ? GENERIC_READ : access;
}

HANDLE Open(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
            HANDLE templateFile) {
    return CreateFileW(path, GrantedAccess(access), share, security, disposition, flags, templateFile);
}

// The unnamed parameters are there to fit the table's signature: the caller's share mode, security
// and template are ignored.
HANDLE OpenLocked(const WCHAR* path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                  HANDLE) {
    return OpenDespiteSharing(path, GrantedAccess(access), disposition, flags);
}

HANDLE OpenOrNull(const WCHAR* path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                  HANDLE) {
    HANDLE file = OpenDespiteSharing(path, GrantedAccess(access), disposition, flags);
    // Failure is null here, while the other two openers return INVALID_HANDLE_VALUE.
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

/// The record, when the request is for this kind of information.
template <class Information>
Information* As(void* record, std::uint32_t size, std::uint32_t informationClass) {
    // A record larger than needed is accepted; one too small counts as no match, just as a
    // different class does.
    const bool matches = informationClass == Information::CLASS && size >= sizeof(Information);
    return matches ? static_cast<Information*>(record) : nullptr;
}

/// LARGE_INTEGER is a union whose first member is the two halves, so a braced value would fill the low one alone.
LARGE_INTEGER Distance(std::int64_t bytes) {
    LARGE_INTEGER distance{};
    distance.QuadPart = bytes;
    return distance;
}

BOOL RefuseRequest() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL QueryInformation(HANDLE file, void* record, std::uint32_t size, std::uint32_t informationClass) {
    if (auto* current = As<LfaPositionInformation>(record, size, informationClass)) {
        LARGE_INTEGER position{};
        // Moving by zero from the current position leaves the pointer alone and reports where it
        // is.
        const BOOL known = SetFilePointerEx(file, Distance(0), &position, FILE_CURRENT);
        current->position = position.QuadPart;
        return known;
    }
    // Both kinds below need these facts, so a file that yields none fails with the system's own
    // error before the class is judged.
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(file, &facts)) {
        return FALSE;
    }
    // The system gives three times here and the record takes four, so the last write time is used
    // twice.
    if (auto* basic = As<LfaBasicInformation>(record, size, informationClass)) {
        *basic = {facts.ftCreationTime, facts.ftLastAccessTime, facts.ftLastWriteTime, facts.ftLastWriteTime,
                  facts.dwFileAttributes};
        return TRUE;
    }
    if (auto* standard = As<LfaStandardInformation>(record, size, informationClass)) {
        // Widened before the shift, which would otherwise lose the high half: high 1 and low 5
        // give 4294967301.
        const std::int64_t length = std::int64_t{facts.nFileSizeHigh} << 32 | facts.nFileSizeLow;
        *standard = {length, length, facts.nNumberOfLinks, false,
                     (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
        return TRUE;
    }
    return RefuseRequest();
}

BOOL SetInformation(HANDLE file, void* record, std::uint32_t size, std::uint32_t informationClass) {
    if (const auto* wanted = As<LfaPositionInformation>(record, size, informationClass)) {
        return SetFilePointerEx(file, Distance(wanted->position), nullptr, FILE_BEGIN);
    }
    if (const auto* basic = As<LfaBasicInformation>(record, size, informationClass)) {
        // Zero attributes mean no change and succeed at once; the times in the record are not
        // applied.
        return basic->attributes == 0 || SetAttributesByHandle(file, basic->attributes);
    }
    if (const auto* end = As<LfaEndOfFileInformation>(record, size, informationClass)) {
        LARGE_INTEGER position{};
        // SetEndOfFile works at the file pointer, so the pointer is saved, moved and put back:
        // from 10, with a wanted end of 100, it goes to 100 and returns to 10.
        const bool done = SetFilePointerEx(file, Distance(0), &position, FILE_CURRENT) &&
                          SetFilePointerEx(file, Distance(end->endOfFile), nullptr, FILE_BEGIN) && SetEndOfFile(file);
        // The move comes before the test of done, so the pointer is put back after a failed cut
        // too.
        return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && done;
    }
    return RefuseRequest();
}

// Reply is deduced from the argument, so out must point to exactly that type: a bool for
// CMD_LFA_MAY_BREAK_OPLOCK.
template <class Reply>
Status Answer(void* out, const Reply& reply) {
    if (!out) {
        return OXEL_INVALID_PARAM;
    }
    *static_cast<Reply*>(out) = reply;
    return OXEL_SUCCESS;
}

}  // namespace

LfaFunctionTable RawFileAccess::Table() {
    return {.pfCreateFileAltW = OpenOrNull,
            .pfCreateFileW = Open,
            .pfCloseHandle = CloseHandle,
            .pfOpenLockFileW = OpenLocked,
            .pfReadFile = ReadFile,
            .pfReadFileAlt = ReadFile,
            .pfCloseLockFile = CloseHandle,
            .pfSetFilePointerEx = SetFilePointerEx,
            .pfZwQueryInformationFileW = QueryInformation,
            .pfZwSetInformationFileW = SetInformation};
}

Status RawFileAccess::CallFunc(CommandId command, void* in, void* out) {
    switch (command) {
        case CMD_LFA_GET_FUNCTION_TABLE:
            return Answer(out, Table());
        case CMD_LFA_MAY_BREAK_OPLOCK:
            return Answer(out, false);  // No file is special: the registry decides for all.
        case CMD_LFA_BACKUP_READ:
            return in && out ? ReadBackup(*static_cast<BackupReadRequest*>(in), *static_cast<BackupReadReply*>(out))
                             : OXEL_INVALID_PARAM;
        case CMD_DENY_LIST_INSERT_PATH:
        case CMD_DENY_LIST_ERASE_PATH:
        case CMD_DENY_LIST_SWITCH:
            return in ? ChangeDenyList(command, *static_cast<DenyRecord*>(in)) : OXEL_INVALID_PARAM;
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

BackupReadContext RawFileAccess::OfferBackup(std::string data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::scoped_lock lock(m_mutex);
    m_backups.push_back(std::move(data));
    // The id is an index, 0 for the first, so entries must not be removed or reordered while
    // contexts are out.
    return {.size = size, .id = m_backups.size() - 1};
}

Status RawFileAccess::ReadBackup(const BackupReadRequest& request, BackupReadReply& reply) const {
    const std::scoped_lock lock(m_mutex);
    if (request.context.id >= m_backups.size()) {
        return OXEL_ERR_NOT_FOUND;
    }
    const std::string& data = m_backups[request.context.id];
    // copy throws for a position past the end, so the position is clamped. With 10 bytes stored,
    // position 8 and count 4 give 2 bytes; position 50 becomes 10 and gives 0 bytes, still with
    // success.
    reply.bytesRead = static_cast<std::uint32_t>(data.copy(static_cast<char*>(reply.buffer),
                                                           std::min(request.count, request.bufferSize),
                                                           std::min<std::size_t>(request.position, data.size())));
    return OXEL_SUCCESS;
}

Status RawFileAccess::ChangeDenyList(CommandId command, const DenyRecord& record) {
    // Exactly one of the two flags must be set, as it names the list. The switch command needs no
    // path.
    if (record.asyncList == record.eventList || (command != CMD_DENY_LIST_SWITCH && !record.path)) {
        return OXEL_INVALID_PARAM;
    }
    const std::scoped_lock lock(m_mutex);
    auto& list = record.asyncList ? m_asyncDenied : m_eventDenied;
    if (command == CMD_DENY_LIST_INSERT_PATH) {
        list.emplace(record.path);
    } else if (command == CMD_DENY_LIST_ERASE_PATH) {
        list.erase(record.path);
    } else {
        // The switch command empties the chosen list and leaves the other.
        list.clear();
    }
    return OXEL_SUCCESS;
}

bool RawFileAccess::IsDenied(WStringView path) const {
    const std::scoped_lock lock(m_mutex);
    return m_asyncDenied.contains(path) || m_eventDenied.contains(path);
}

}  // namespace oxel::standin
