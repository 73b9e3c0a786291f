// The calls that open a file, and those that work on an open one.
#include <algorithm>
#include <cstring>

#include "standin/windows/ChangeJournal.h"
#include "standin/windows/Files.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

/// The file behind a handle that was opened for this use.
std::shared_ptr<File> FileToUse(std::string_view call, HANDLE handle, DWORD use) {
    std::shared_ptr<File> file = FileFor(call, handle);
    if (file && (file->uses & use) == 0) {
        return Fail(ERROR_ACCESS_DENIED, nullptr);
    }
    return file && !file->descriptor ? Fail(ERROR_NOT_READY, nullptr) : file;
}

std::optional<FileFacts> FactsFor(std::string_view call, HANDLE handle) {
    const std::shared_ptr<File> file = FileFor(call, handle);
    return file ? FactsOf(file->descriptor) : std::nullopt;
}

}  // namespace

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                   HANDLE) {
    const WStringView name = ViewOrEmpty(path);
    return HandleFor(FaultInjected(__func__, name) ? nullptr : OpenFile(name, {access, share, disposition, flags}));
}

HANDLE standin::OpenDespiteSharing(const WCHAR* path, DWORD access, DWORD disposition, DWORD flags) {
    const WStringView name = ViewOrEmpty(path);
    return HandleFor(FaultInjected(__func__, name) ? nullptr : OpenFile(name, {access, 0, disposition, flags, true}));
}

HANDLE OpenFileById(HANDLE volume, FILE_ID_DESCRIPTOR* id, DWORD access, DWORD share, SECURITY_ATTRIBUTES*,
                    DWORD flags) {
    const std::shared_ptr<File> hint = FileFor(__func__, volume);
    if (!hint) {
        return INVALID_HANDLE_VALUE;
    }
    // The host cannot open by inode number; only the journal, which hands the ids out, knows their paths.
    const Drive* drive = hint->path.drive;
    const auto fileId = static_cast<std::uint64_t>(id->FileId.QuadPart);
    const auto known = drive && drive->journal ? drive->journal->PathOf(fileId) : std::nullopt;
    if (known && known->native().starts_with(drive->root + '/')) {
        return HandleFor(OpenFile(HostPath{drive, known->native()}, {access, share, OPEN_EXISTING, flags}));
    }
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED*) {
    DWORD& done = *bytesRead = 0;
    const std::shared_ptr<File> file = FileToUse(__func__, handle, FILE_SHARE_READ);
    if (!file) {
        return FALSE;
    }
    while (done < count) {
        const ssize_t got = TEMP_FAILURE_RETRY(
            pread(file->descriptor.Get(), static_cast<char*>(buffer) + done, count - done, file->position));
        if (!HostCallSucceeded(got)) {
            return FALSE;
        }
        done += static_cast<DWORD>(got);
        // A short read that ends where the file is known to end needs no second call to confirm it.
        if (got == 0 || static_cast<std::uint64_t>(file->position += got) == file->sizeAtOpen) {
            break;
        }
    }
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED*) {
    DWORD& done = *bytesWritten = 0;
    const std::shared_ptr<File> file = FileToUse(__func__, handle, FILE_SHARE_WRITE);
    if (!file) {
        return FALSE;
    }
    while (done < count) {
        const ssize_t put = TEMP_FAILURE_RETRY(
            pwrite(file->descriptor.Get(), static_cast<const char*>(buffer) + done, count - done, file->position));
        if (!HostCallSucceeded(put)) {
            return FALSE;
        }
        done += static_cast<DWORD>(put);
        file->position += put;
    }
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD origin) {
    const std::shared_ptr<File> file = FileFor(__func__, handle);
    if (!file) {
        return FALSE;
    }
    std::int64_t position = origin == FILE_CURRENT ? file->position.load() : 0;
    if (origin == FILE_END) {
        const std::optional<FileFacts> facts = FactsOf(file->descriptor);
        if (!facts) {
            return FALSE;
        }
        position = static_cast<std::int64_t>(facts->size);
    }
    if (origin > FILE_END || __builtin_add_overflow(position, distance.QuadPart, &position)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (position < 0) {
        return Fail(ERROR_NEGATIVE_SEEK);
    }
    file->position = position;
    if (newPosition) {
        newPosition->QuadPart = position;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    const std::shared_ptr<File> file = FileToUse(__func__, handle, FILE_SHARE_WRITE);
    return file && HostCallSucceeded(ftruncate(file->descriptor.Get(), file->position));
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    const std::optional<FileFacts> facts = FactsFor(__func__, file);
    if (facts) {
        size->QuadPart = static_cast<LONGLONG>(facts->size);
    }
    return facts.has_value();
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    const std::optional<FileFacts> facts = FactsFor(__func__, file);
    if (facts) {
        StoreIfWanted(creation, facts->creation);
        StoreIfWanted(lastAccess, facts->lastAccess);
        StoreIfWanted(lastWrite, facts->lastWrite);
    }
    return facts.has_value();
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    const std::optional<FileFacts> facts = FactsFor(__func__, file);
    if (facts) {
        facts->Describe(*information);
        information->dwVolumeSerialNumber = static_cast<DWORD>(facts->id.device);
        information->nNumberOfLinks = facts->links;
        information->nFileIndexHigh = static_cast<DWORD>(facts->id.inode >> 32);
        information->nFileIndexLow = static_cast<DWORD>(facts->id.inode);
    }
    return facts.has_value();
}

BOOL GetFileInformationByHandleEx(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* buffer, DWORD size) {
    const std::shared_ptr<File> file = FileFor(__func__, handle);
    if (!file) {
        return FALSE;
    }
    if (kind != FileNameInfo || file->isDevice || size < sizeof(FILE_NAME_INFO)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A buffer that is too small still gets the whole length, and as much of the name as fits.
    constexpr DWORD NAME_OFFSET = offsetof(FILE_NAME_INFO, FileName);
    const WString name = file->path.NameOnVolume();
    const auto length = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::memcpy(buffer, &length, sizeof length);
    std::memcpy(static_cast<char*>(buffer) + NAME_OFFSET, name.data(), std::min(length, size - NAME_OFFSET));
    return length <= size - NAME_OFFSET ? TRUE : Fail(ERROR_MORE_DATA);
}

BOOL standin::SetAttributesByHandle(HANDLE handle, DWORD attributes) {
    const std::shared_ptr<File> file = FileFor(__func__, handle);
    return file && ChangeAttributes(file->descriptor, attributes);
}
