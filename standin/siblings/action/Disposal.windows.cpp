#include "standin/siblings/action/Disposal.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "standin/portable/Paths.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

constexpr DWORD COPY_PIECE_SIZE = DWORD{1} << 20;

/// Closes a handle on every path.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    [[nodiscard]] HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

[[noreturn]] void ThrowLastError() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

void Check(BOOL result) {
    if (!result) {
        ThrowLastError();
    }
}

/// Opens what the path names itself, never what a link or junction there points to, and refuses it unless it is of
/// the kind asked for.
Handle OpenExactly(const fs::path& path, DWORD access, DWORD share, bool folder) {
    Handle handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.Get() == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    BY_HANDLE_FILE_INFORMATION facts{};
    Check(GetFileInformationByHandle(handle.Get(), &facts));
    const bool isFolder = (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || isFolder != folder) {
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
    }
    return handle;
}

/// A regular file, and the folders above it held open without leave to rename or delete them, so that the path goes
/// on naming the same file.
struct Place {
    std::wstring path;  ///< as resolved
    std::vector<Handle> folders;
    Handle file;
    DWORD volume = 0;
};

/// The length of the root of a whole path: "C:\\", "\\\\?\\C:\\", "\\\\server\\share\\" or
/// "\\\\?\\UNC\\server\\share\\". std::filesystem of this compiler knows only the first.
std::size_t RootLength(std::wstring_view path) {
    constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
    constexpr std::wstring_view LONG_UNC_PREFIX = L"\\\\?\\UNC\\";
    constexpr std::wstring_view UNC_PREFIX = L"\\\\";
    const auto pastShare = [&](std::size_t start) {
        const std::size_t server = path.find(L'\\', start);
        const std::size_t share = server == std::wstring_view::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring_view::npos ? path.size() : share + 1;
    };
    if (path.starts_with(LONG_UNC_PREFIX)) {
        return pastShare(LONG_UNC_PREFIX.size());
    }
    if (path.starts_with(LONG_PREFIX)) {
        return std::min(path.size(), LONG_PREFIX.size() + 3);
    }
    if (path.starts_with(UNC_PREFIX)) {
        return pastShare(UNC_PREFIX.size());
    }
    return std::min<std::size_t>(path.size(), 3);
}

/// The path as Windows itself resolves it, with backslashes alone and no "." or ".." left, so that each folder held
/// on the way is one that the path goes through: Windows takes a slash as a separator too. A "\\?\" path is taken
/// as it stands, as Windows takes it.
std::wstring Resolved(const fs::path& file) {
    const std::wstring& given = file.native();
    if (given.starts_with(L"\\\\?\\")) {
        return given;
    }
    const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        ThrowLastError();
    }
    std::wstring whole(size, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), size, whole.data(), nullptr);
    if (length == 0 || length >= size) {
        ThrowLastError();
    }
    whole.resize(length);
    return whole;
}

Place LocateRegularFile(const fs::path& file) {
    constexpr DWORD HELD = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const std::wstring whole = Resolved(file);
    const std::size_t root = RootLength(whole);
    const std::size_t nameStart = whole.rfind(L'\\') + 1;  // 0 without a backslash
    if (nameStart < root || nameStart == whole.size()) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    std::vector<Handle> folders;
    folders.push_back(OpenExactly(whole.substr(0, root), FILE_READ_ATTRIBUTES, HELD, true));
    for (std::size_t end = whole.find(L'\\', root); end != std::wstring::npos && end < nameStart;
         end = whole.find(L'\\', end + 1)) {
        folders.push_back(OpenExactly(whole.substr(0, end), FILE_READ_ATTRIBUTES, HELD, true));
    }
    // The file itself shares deletion, which its move needs; it is renamed, never opened, by its path.
    Handle handle = OpenExactly(whole, GENERIC_READ | DELETE, HELD | FILE_SHARE_DELETE, false);
    BY_HANDLE_FILE_INFORMATION facts{};
    Check(GetFileInformationByHandle(handle.Get(), &facts));
    return {whole, std::move(folders), std::move(handle), facts.dwVolumeSerialNumber};
}

DWORD VolumeOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION facts{};
    Check(GetFileInformationByHandle(handle, &facts));
    return facts.dwVolumeSerialNumber;
}

/// Deletes the file once its last handle is closed; the handle must have been opened with DELETE.
BOOL MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

void DeleteByHandle(HANDLE file) {
    Check(MarkForDeletion(file));
}

std::wstring NewQuarantineName() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_s(&utc, &now);
    wchar_t time[sizeof "YYYYMMDD-hhmmss"] = {};
    std::wcsftime(time, std::size(time), L"%Y%m%d-%H%M%S", &utc);
    std::random_device random;
    return std::wstring(time) + L"-" + std::to_wstring(std::uniform_int_distribution<std::uint64_t>()(random));
}

/// The text form of the user that this process runs as.
std::wstring UserSid() {
    HANDLE token = nullptr;
    Check(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    Check(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    LPWSTR text = nullptr;
    Check(ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text));
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

/// A folder whose files this user alone can reach. One that is there already is left as it is.
void CreatePrivateFolder(const fs::path& folder) {
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + UserSid() + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Check(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{.nLength = sizeof attributes, .lpSecurityDescriptor = descriptor};
    CreateDirectoryW(folder.c_str(), &attributes);  // opening it tells whether it is there
    LocalFree(descriptor);
}

/// Creates a file that its owner alone can read, has `fill` write it, and leaves it on disk whole or not at all.
template <typename Fill>
void CreateDurably(const fs::path& path, Fill fill) {
    // DELETE lets a file that could not be written whole be taken away by its handle.
    const Handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_FLAG_WRITE_THROUGH, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    try {
        fill(file.Get());
        Check(FlushFileBuffers(file.Get()));
    } catch (const std::system_error&) {
        MarkForDeletion(file.Get());  // the first error is the one to report
        throw;
    }
}

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), COPY_PIECE_SIZE));
        Check(WriteFile(file, bytes.data(), piece, &written, nullptr));
        bytes.remove_prefix(written);
    }
}

void CopyThenRemove(const Place& from, const fs::path& to) {
    CreateDurably(to, [&](HANDLE copy) {
        std::vector<char> piece(COPY_PIECE_SIZE);
        for (;;) {
            DWORD count = 0;
            Check(ReadFile(from.file.Get(), piece.data(), COPY_PIECE_SIZE, &count, nullptr));
            if (count == 0) {
                return;
            }
            WriteAll(copy, {piece.data(), count});
        }
    });
    try {
        DeleteByHandle(from.file.Get());
    } catch (const std::system_error&) {
        DeleteFileW(to.c_str());
        throw;
    }
}

/// A rename within the volume never follows a link; write-through returns once it is on disk. Across volumes the
/// copy is read from the file that was checked, and the original goes once the copy is on disk.
void Move(const Place& from, const fs::path& to, DWORD targetVolume) {
    if (from.volume == targetVolume) {
        Check(MoveFileExW(from.path.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
    } else {
        CopyThenRemove(from, to);
    }
}

}  // namespace

std::error_code DeleteInfectedFile(const fs::path& file) try {
    const Place place = LocateRegularFile(file);
    DeleteByHandle(place.file.Get());
    return {};
} catch (const std::system_error& error) {
    return error.code();
}

std::error_code QuarantineFile(const fs::path& file, std::string_view detection, const fs::path& folder) try {
    const Place from = LocateRegularFile(file);
    CreatePrivateFolder(folder);
    const Handle target = OpenExactly(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
    const fs::path to = folder / NewQuarantineName();

    // The note comes first: a file in quarantine is never without one. The path is last, as it may hold any text.
    fs::path noteName = to;
    noteName += L".note";
    const std::string note = "detection: " + std::string(detection) + "\npath: " + portable::NarrowText(file) + "\n";
    CreateDurably(noteName, [&](HANDLE noteFile) { WriteAll(noteFile, note); });
    try {
        Move(from, to, VolumeOf(target.Get()));
    } catch (const std::system_error&) {
        DeleteFileW(noteName.c_str());
        throw;
    }
    return {};
} catch (const std::system_error& error) {
    return error.code();
}

}  // namespace oxel::standin
