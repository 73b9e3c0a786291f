#include "standin/windows/files/File.h"

#include <sys/stat.h>

#include "standin/windows/core/Errors.h"

namespace oxel::standin {
namespace {

// Without O_NONBLOCK a FIFO, or a file that somebody holds a lease on, would make the open wait.
constexpr int OPEN_FLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::nullptr_t Refuse(DWORD error) {
    return Fail(error, nullptr);
}

bool Truncates(const OpenRequest& request) {
    return request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING;
}

DWORD UsesOf(const OpenRequest& request) {
    constexpr DWORD READS = GENERIC_ALL | GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE;
    constexpr DWORD WRITES = GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA;
    const bool deletes = (request.access & (GENERIC_ALL | DELETE)) || (request.flags & FILE_FLAG_DELETE_ON_CLOSE);
    return ((request.access & READS) ? FILE_SHARE_READ : 0) |
           ((request.access & WRITES) || Truncates(request) ? FILE_SHARE_WRITE : 0) | (deletes ? FILE_SHARE_DELETE : 0);
}

int AccessFlags(DWORD uses) {
    return !(uses & FILE_SHARE_WRITE) ? O_RDONLY : (uses & FILE_SHARE_READ) ? O_RDWR : O_WRONLY;
}

/// Merely opening a device can set it going, so it is looked at first; but the look is spared on the road of an
/// ordinary read, where the kind is checked on the open file.
int OpenUnlessSpecial(int folder, const char* name, DWORD uses, bool lookFirst) {
    struct stat status {};
    if (lookFirst && fstatat(folder, name, &status, 0) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        errno = ENXIO;
        return -1;
    }
    const int descriptor = openat(folder, name, OPEN_FLAGS | AccessFlags(uses));
    if (descriptor < 0 && uses == 0 && (errno == EACCES || errno == EWOULDBLOCK)) {
        return openat(folder, name, O_PATH | O_CLOEXEC);  // Enough for attributes.
    }
    return descriptor;
}

Descriptor OpenExisting(const HostPath& path, DWORD uses) {
    const bool lookFirst = (uses & FILE_SHARE_WRITE) || path.text.starts_with("/dev/");
    return Descriptor(
        CallOn(path, [&](int folder, const char* name) { return OpenUnlessSpecial(folder, name, uses, lookFirst); }));
}

Descriptor CreateNew(const HostPath& path, DWORD uses) {
    const std::optional<Location> location = Locate(path);
    if (!location) {
        return {};
    }
    const int flags = OPEN_FLAGS | AccessFlags(uses) | O_CREAT | O_EXCL;
    Descriptor created(openat(location->folder.Get(), location->name.c_str(), flags, DEFFILEMODE));
    if (!HostCallSucceeded(created.Get()) && GetLastError() == ERROR_ALREADY_EXISTS) {
        SetLastError(ERROR_FILE_EXISTS);
    }
    return created;
}

DWORD ObjectionTo(const FileFacts& facts, const OpenRequest& request, DWORD uses) {
    if (facts.Has(FILE_ATTRIBUTE_DEVICE)) {
        return ERROR_CANT_ACCESS_FILE;
    }
    const bool unwantedFolder = facts.Has(FILE_ATTRIBUTE_DIRECTORY) && !(request.flags & FILE_FLAG_BACKUP_SEMANTICS);
    const bool changesReadOnly = facts.Has(FILE_ATTRIBUTE_READONLY) &&
                                 ((uses & FILE_SHARE_WRITE) || (request.flags & FILE_FLAG_DELETE_ON_CLOSE));
    return unwantedFolder || changesReadOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

/// Volumes and disks are image files; no real device is ever opened.
std::shared_ptr<File> OpenDevice(WStringView name, const OpenRequest& request) {
    const Drive* drive = FindVolume(name);
    const std::filesystem::path image = drive ? drive->image : FindDisk(name);
    if (!drive && image.empty()) {
        return Refuse(ERROR_FILE_NOT_FOUND);
    }
    const DWORD uses = UsesOf(request);
    Descriptor sectors(image.empty() ? -1 : OpenUnlessSpecial(AT_FDCWD, image.c_str(), uses, true));
    if (!image.empty() && !HostCallSucceeded(sectors.Get())) {
        return nullptr;
    }
    auto device = std::make_shared<File>(HostPath{drive, drive ? drive->root + '/' : std::string()}, std::move(sectors),
                                         ShareClaim(), uses);
    device->isDevice = true;
    SetLastError(ERROR_SUCCESS);
    return device;
}

}  // namespace

File::~File() {
    if (deleteOnClose) {
        CallOn(path, [](int folder, const char* name) { return unlinkat(folder, name, 0); });
    }
}

std::shared_ptr<File> OpenFile(HostPath path, const OpenRequest& request) {
    if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING) {
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    const DWORD uses = UsesOf(request);
    const bool opensOrCreates = request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS;
    Descriptor descriptor = request.disposition == CREATE_NEW ? CreateNew(path, uses) : OpenExisting(path, uses);
    const bool existed = static_cast<bool>(descriptor);
    if (!existed && opensOrCreates && GetLastError() == ERROR_FILE_NOT_FOUND) {
        descriptor = CreateNew(path, uses);
    }
    const std::optional<FileFacts> facts = descriptor ? FactsOf(descriptor) : std::nullopt;
    if (!facts) {
        return nullptr;
    }
    if (const DWORD objection = ObjectionTo(*facts, request, uses)) {
        return Refuse(objection);
    }
    std::optional<ShareClaim> claim = ShareClaim::Make(facts->id, request.despiteSharing ? 0 : uses, request.share);
    if (!claim || (Truncates(request) && !HostCallSucceeded(ftruncate(descriptor.Get(), 0)))) {
        return nullptr;
    }
    auto file = std::make_shared<File>(std::move(path), std::move(descriptor), std::move(*claim), uses);
    file->deleteOnClose = (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    file->sizeAtOpen = facts->size;
    SetLastError(existed && opensOrCreates ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

std::shared_ptr<File> OpenFile(WStringView path, const OpenRequest& request) {
    if (const WStringView device = DeviceNameIn(path); !device.empty()) {
        return OpenDevice(device, request);
    }
    std::optional<HostPath> hostPath = ParsePath(path);
    return hostPath ? OpenFile(std::move(*hostPath), request) : nullptr;
}

HANDLE HandleFor(std::shared_ptr<KernelObject> object) {
    HANDLE handle = object ? AddHandle(std::move(object)) : nullptr;
    return handle ? handle : INVALID_HANDLE_VALUE;
}

std::shared_ptr<File> FileFor(std::string_view call, HANDLE handle) {
    std::shared_ptr<File> file = ObjectOf<File>(handle);
    if (!file || !AnyFault()) {
        return file;
    }
    const HostPath& path = file->path;
    const WString subject = path.drive ? WString{path.drive->letter, ':'} + path.NameOnVolume() : WString();
    return FaultInjected(call, subject) ? nullptr : file;
}

}  // namespace oxel::standin
