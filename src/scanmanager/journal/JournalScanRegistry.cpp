#include "scanmanager/journal/JournalScanRegistry.h"

#include <new>
#include <optional>

#include "utility/kitCommon/system/RegKey.h"

namespace oxel {
namespace {

constexpr const WCHAR* KEY_NAME = TEXT("JournalScan");
constexpr const WCHAR* START_TIME = TEXT("JournalStartTime");
constexpr const WCHAR* END_TIME = TEXT("JournalEndTime");
constexpr const WCHAR* JOURNAL_ID = TEXT("UsnJournalID");
constexpr const WCHAR* NEXT_START_USN = TEXT("NextStartUsn");

WString KeyPath() {
    return WString(OXEL_REGISTRY_PATH) + TEXT('\\') + KEY_NAME;
}

std::optional<std::int64_t> Read(const RegKey& key, const WCHAR* name) {
    std::uint64_t value = 0;
    return key.QueryQWORDValue(value, name) == ERROR_SUCCESS ? std::optional<std::int64_t>(value) : std::nullopt;
}

bool Write(const WString& keyPath, const WCHAR* name, std::uint64_t value) {
    return WriteRegQWORD(HKEY_LOCAL_MACHINE, keyPath.c_str(), value, name) == ERROR_SUCCESS;
}

void ReadPositions(const RegKey& key, SavedJournalState& saved) {
    WString name;
    for (DWORD index = 0; key.EnumKey(index, name) == ERROR_SUCCESS; ++index) {
        RegKey volume;
        if (volume.Open(key.Get(), name.c_str(), KEY_READ) != ERROR_SUCCESS) {
            continue;
        }
        const auto id = Read(volume, JOURNAL_ID);
        const auto position = Read(volume, NEXT_START_USN);
        if (id && position) {
            saved.positions.try_emplace(static_cast<std::uint64_t>(*id), *position);
        }
    }
}

}  // namespace

bool JournalScanRegistry::Load(SavedJournalState& saved) {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, KeyPath().c_str(), KEY_READ) != ERROR_SUCCESS) {
        return false;
    }
    saved = {};
    const auto start = Read(key, START_TIME);
    const auto end = Read(key, END_TIME);
    if (start && end) {
        saved.times = {*start, *end};
        ReadPositions(key, saved);
    }
    key.Close();

    if (RegKey product; product.Open(HKEY_LOCAL_MACHINE, OXEL_REGISTRY_PATH, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
        product.DeleteKeyRecursive(KEY_NAME);
    }
    return !saved.positions.empty();
}

void JournalScanRegistry::Save(WCHAR driveLetter, std::uint64_t journalId, USN nextStartUsn) {
    const WString path = KeyPath() + TEXT('\\') + driveLetter;
    if (Write(path, JOURNAL_ID, journalId)) {
        Write(path, NEXT_START_USN, static_cast<std::uint64_t>(nextStartUsn));
    }
}

bool JournalScanRegistry::SaveTimes(const JournalTimes& times) try {
    const WString path = KeyPath();
    return Write(path, START_TIME, static_cast<std::uint64_t>(times.start)) &&
           Write(path, END_TIME, static_cast<std::uint64_t>(times.end));
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace oxel
