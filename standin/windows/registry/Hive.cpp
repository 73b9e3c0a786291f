// The file has one line for each key and, below it, one for each of its values. Names are in quotes.
//
//     key "SOFTWARE\\Quorvane\\OXEL\\"
//     value "FipsEnabled" 4 "01000000"

#include "standin/windows/registry/Hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

#include "platform/ScopeExit.h"
#include "standin/windows/StateFolder.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

constexpr const char* HIVE_FILE = "registry.txt";
constexpr const char* PENDING_FILE = "registry.txt.new";
constexpr int HEX = 16;

// Two lowercase digits for each byte, the high half first: the bytes 1 and 0x2F become "012f".
std::string ToHex(const std::vector<BYTE>& data) {
    std::string hex;
    for (const BYTE byte : data) {
        hex += "0123456789abcdef"[byte / HEX];
        hex += "0123456789abcdef"[byte % HEX];
    }
    return hex;
}

// The inverse of ToHex. An odd digit left at the end or a character that is no hex digit gives
// none, while empty text gives empty data, which is a valid value.
std::optional<std::vector<BYTE>> FromHex(std::string_view hex) {
    std::vector<BYTE> data;
    for (; hex.size() >= 2; hex.remove_prefix(2)) {
        // The end pointer shows whether both characters were used: for "1g" the parse succeeds but
        // stops after the "1".
        if (std::from_chars(hex.data(), hex.data() + 2, data.emplace_back(), HEX).ptr != hex.data() + 2) {
            return std::nullopt;
        }
    }
    return hex.empty() ? std::optional(data) : std::nullopt;
}

/// None when the file is damaged. It is then left alone, rather than replaced by the part that could be read.
std::optional<Hive> Parse(std::istream& file, Hive hive) {
    // This pointer stays valid while further keys are added, because a std::map does not move its
    // elements.
    RegistryValues* key = nullptr;
    for (std::string kind, name; file >> kind;) {
        file >> std::quoted(name);
        if (kind == "key" && file) {
            key = &hive[ToUtf16(name)];
            continue;
        }
        DWORD type = 0;
        std::string hex;
        file >> type >> std::quoted(hex);
        const auto data = FromHex(hex);
        // One check covers a wrong word, a failed read, a value above the first key, and bad hex.
        if (kind != "value" || !file || !key || !data) {
            return std::nullopt;
        }
        (*key)[ToUtf16(name)] = {type, *data};
    }
    // The loop also ends when the file could not be opened or read. Just reaching the end counts
    // as success, so an unreadable file is not taken for an empty one.
    return file.eof() ? std::optional(hive) : std::nullopt;
}

std::optional<Hive> Load(const fs::path& folder) {
    // The root is put in before parsing, so that a lookup of the empty path succeeds even with an
    // empty file.
    const Hive rootAlone{{u"", {}}};
    std::error_code error;
    // A file that is plainly absent means a fresh registry. If the check itself fails, the code
    // goes on to open the file, and a failure there is reported as damage.
    if (folder.empty() || (!fs::exists(folder / HIVE_FILE, error) && !error)) {
        return rootAlone;
    }
    std::ifstream file(folder / HIVE_FILE);
    return Parse(file, rootAlone);
}

// The maps are sorted, so equal content gives equal text. ChangeHive relies on this to detect a
// change.
std::string Print(const Hive& hive) {
    std::ostringstream text;
    for (const auto& [path, values] : hive) {
        text << "key " << std::quoted(ToUtf8(path)) << '\n';
        for (const auto& [name, value] : values) {
            text << "value " << std::quoted(ToUtf8(name)) << ' ' << std::to_string(value.type) << ' '
                 << std::quoted(ToHex(value.data)) << '\n';
        }
    }
    return text.str();
}

// The text goes to a second file, which reaches the disk before it takes the real name. A reader
// therefore finds either the old content or the new, and a short write leaves the old file in
// place.
bool Save(int folder, const std::string& text) {
    const int file = openat(folder, PENDING_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) {
        return false;
    }
    const ScopeExit closeFile([&] { close(file); });
    return write(file, text.data(), text.size()) == std::ssize(text) && fdatasync(file) == 0 &&
           renameat(folder, PENDING_FILE, folder, HIVE_FILE) == 0;
}

}  // namespace

LSTATUS ReadHive(const HiveAction& action) {
    // No lock is needed for reading, since Save replaces the file by a rename. What the action
    // changes in this copy is dropped.
    std::optional<Hive> hive = Load(StateFolder());
    return hive ? action(*hive) : ERROR_BADDB;
}

void DiscardHiveIfDamaged() {
    if (const fs::path folder = StateFolder(); !Load(folder)) {
        std::error_code ignored;
        fs::remove(folder / HIVE_FILE, ignored);
    }
}

LSTATUS ChangeHive(const HiveAction& action) {
    const fs::path path = StateFolder();
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return ERROR_REGISTRY_IO_FAILED;
    }
    const ScopeExit closeAndUnlock([&] { close(folder); });
    // The lock is on the folder, not on the file: each save puts a new file under the name, and a
    // lock on the old one would no longer keep others out.
    if (TEMP_FAILURE_RETRY(flock(folder, LOCK_EX)) != 0) {
        return ERROR_REGISTRY_IO_FAILED;
    }
    // Loading must come after locking, or a change saved by another process in between would be
    // lost.
    std::optional<Hive> hive = Load(path);
    if (!hive) {
        return ERROR_BADDB;
    }
    const std::string before = Print(*hive);
    if (const LSTATUS status = action(*hive); status != ERROR_SUCCESS) {
        return status;
    }
    const std::string after = Print(*hive);
    // An action that changed nothing, such as creating a key that exists, costs no write.
    return after == before || Save(folder, after) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

}  // namespace oxel::standin
