// The calls that work on a file or folder by its name.
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "standin/windows/FileNames.h"
#include "standin/windows/Files.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"
#include "standin/windows/files/Restart.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

// As the shares of a claim this objects to nobody, so a conflict can come only from what the other
// openers share.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<FileFacts> FactsFor(std::string_view call, const WCHAR* path) {
    return FaultInjected(call, ViewOrEmpty(path)) ? std::nullopt : FactsOf(ViewOrEmpty(path));
}

// A location whose last name is missing still counts as found, which is what lets the callers
// create or move to a new name. A fault, a bad path and a missing folder all give nothing.
std::optional<Location> LocationFor(std::string_view call, const WCHAR* path) {
    const auto hostPath = FaultInjected(call, ViewOrEmpty(path)) ? std::nullopt : ParsePath(ViewOrEmpty(path));
    return hostPath ? Locate(*hostPath) : std::nullopt;
}

/// Taking a file's name away needs the consent of all who have it open.
std::optional<ShareClaim> ClaimName(const std::optional<FileFacts>& facts) {
    // For example, a file that someone holds open with only FILE_SHARE_READ refuses the claim with
    // ERROR_SHARING_VIOLATION. Without facts there is no claim, and the error already set stays.
    return facts ? ShareClaim::Make(facts->id, FILE_SHARE_DELETE, SHARE_ALL) : std::nullopt;
}

// With a null offset, sendfile reads from the source's own file position and moves it on, so each
// round continues where the last one ended. Zero means the end of the source and a negative result
// a failure, and only the latter makes this false.
bool CopyContents(const File& from, const File& to) {
    constexpr std::size_t PIECE = 1U << 24;
    ssize_t copied = 0;
    do {
        copied = sendfile(to.descriptor.Get(), from.descriptor.Get(), nullptr, PIECE);
    } while (copied > 0);
    return HostCallSucceeded(copied);
}

// Each step runs only if the one before it succeeded, so the last error is that of the first
// failure. The claim lives until the return, so that nobody can open the source without sharing
// deletion while it is being renamed. An existing target fails the call instead of being replaced.
BOOL Move(std::string_view call, const WCHAR* from, const WCHAR* to) {
    const std::optional<Location> source = LocationFor(call, from);
    const std::optional<ShareClaim> claim = source ? ClaimName(FactsOf(*source)) : std::nullopt;
    const std::optional<Location> target = claim ? LocationFor(call, to) : std::nullopt;
    return target && HostCallSucceeded(renameat2(source->folder.Get(), source->name.c_str(), target->folder.Get(),
                                                 target->name.c_str(), RENAME_NOREPLACE));
}

// Folder "C:\Temp", prefix "setup" and number 0x1A give "C:\Temp\set1A.tmp". The mask keeps the
// number to four hex digits, which is all that the buffer has room for.
WString TempFileName(WStringView folder, WStringView prefix, UINT number) {
    constexpr std::size_t PREFIX_LENGTH = 3;
    char ending[sizeof "FFFF.tmp"];
    std::snprintf(ending, sizeof ending, "%X.tmp", number & 0xFFFFU);
    return WString(folder)
        .append(folder.ends_with('\\') ? 0 : 1, '\\')
        .append(prefix.substr(0, PREFIX_LENGTH))
        .append(ToWindowsName(ending));
}

}  // namespace

DWORD GetFileAttributesW(const WCHAR* path) {
    const std::optional<FileFacts> facts = FactsFor(__func__, path);
    return facts ? facts->attributes : INVALID_FILE_ATTRIBUTES;
}

// The level is not looked at: the output is written as WIN32_FILE_ATTRIBUTE_DATA whatever it says,
// and is left alone on failure.
BOOL GetFileAttributesExW(const WCHAR* path, GET_FILEEX_INFO_LEVELS, void* information) {
    const std::optional<FileFacts> facts = FactsFor(__func__, path);
    if (facts) {
        facts->Describe(*static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information));
    }
    return facts.has_value();
}

BOOL SetFileAttributesW(const WCHAR* path, DWORD attributes) {
    const Descriptor file = FaultInjected(__func__, ViewOrEmpty(path)) ? Descriptor() : Pin(ViewOrEmpty(path));
    return file && ChangeAttributes(file, attributes);
}

// Unlike SetFileAttributesW this passes a mask with every bit set, and it asks for no injected
// fault.
BOOL standin::ForceAttributes(WStringView path, DWORD attributes) {
    const Descriptor file = Pin(path);
    return file && ChangeAttributes(file, attributes, ~DWORD{0});
}

// Locate may find an existing name that differs only in case. Then mkdirat gets that name and
// fails, so "Data" and "data" cannot both be made this way. The process's umask still narrows the
// mode.
BOOL CreateDirectoryW(const WCHAR* path, SECURITY_ATTRIBUTES*) {
    const std::optional<Location> location = LocationFor(__func__, path);
    return location && HostCallSucceeded(mkdirat(location->folder.Get(), location->name.c_str(), ACCESSPERMS));
}

BOOL DeleteFileW(const WCHAR* path) {
    const std::optional<Location> location = LocationFor(__func__, path);
    const std::optional<FileFacts> facts = location ? FactsOf(*location) : std::nullopt;
    // The host's unlink does not look at the mode of the file itself, so the read-only attribute
    // has to be honoured here.
    if (facts && facts->Has(FILE_ATTRIBUTE_READONLY)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Held until after the unlink, so that no opener who refuses deletion can come in between.
    const std::optional<ShareClaim> claim = ClaimName(facts);
    return claim && HostCallSucceeded(unlinkat(location->folder.Get(), location->name.c_str(), 0));
}

BOOL CopyFileW(const WCHAR* from, const WCHAR* to, BOOL failIfExists) {
    if (FaultInjected(__func__, ViewOrEmpty(from))) {
        return FALSE;
    }
    // Sharing no writing makes the copy fail while someone has the source open for writing, and
    // keeps new writers out until it is done.
    const auto source = OpenFile(ViewOrEmpty(from), {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE});
    // Opened only once the source is, because CREATE_ALWAYS empties an existing target: a missing
    // source must not cost the caller that file.
    const auto target =
        source ? OpenFile(ViewOrEmpty(to), {GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS}) : nullptr;
    return target && CopyContents(*source, *target);
}

BOOL MoveFileW(const WCHAR* from, const WCHAR* to) {
    return Move(__func__, from, to);
}

BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags) {
    if (flags == 0) {
        return Move(__func__, from, to);
    }
    // The one flag supported is the delayed one, and only with no target, which means deletion.
    if (flags != MOVEFILE_DELAY_UNTIL_REBOOT || to) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    const auto path = FaultInjected(__func__, ViewOrEmpty(from)) ? std::nullopt : ParsePath(ViewOrEmpty(from));
    // The path is recorded as spelt, without a look at the disk, so the file need not exist.
    // DeleteAtRestart sets no last error of its own, hence the Fail.
    return path && (DeleteAtRestart(path->text) || Fail(ERROR_WRITE_FAULT));
}

// With a number from the caller the name is only spelt out, and no file is made or looked for.
// With zero, numbers are tried until a new file could be created.
UINT GetTempFileNameW(const WCHAR* folder, const WCHAR* prefix, UINT unique, WCHAR* path) {
    constexpr UINT NUMBER_COUNT = 0xFFFF;
    static constinit std::atomic<UINT> s_counter = 0;
    if (FaultInjected(__func__, ViewOrEmpty(folder))) {
        return 0;
    }
    for (UINT attempt = 0; attempt < NUMBER_COUNT; ++attempt) {
        // Gives 1 to 65535 and never 0, which would mean failure to the caller: a counter of 65534
        // gives 65535, and 65535 gives 1 again. The counter is shared by all threads, so they
        // start from different numbers.
        const UINT number = unique != 0 ? unique : s_counter++ % NUMBER_COUNT + 1;
        if (CopyOut(TempFileName(ViewOrEmpty(folder), ViewOrEmpty(prefix), number), path, MAX_PATH) > MAX_PATH) {
            return Fail<UINT>(ERROR_BUFFER_OVERFLOW);
        }
        // CREATE_NEW tests and creates in one step, so two callers cannot both get the same name.
        // The opened file is not kept; only its name is handed out.
        if (unique != 0 || OpenFile(path, {GENERIC_WRITE, 0, CREATE_NEW})) {
            return number;
        }
        // Only a name that is taken is worth another number. Any other error, such as a missing
        // folder, would come back each time.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return 0;
}
