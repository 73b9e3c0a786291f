#include "handlers/cleanup/BackupNames.h"

#include "platform/Log.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

/// The number's lowest base-32 digits, the highest of them first.
WString Base32(DWORD number, int digits) {
    constexpr WStringView ALPHABET = TEXT("0123456789ABCDEFGHIJKLMNOPQRSTUV");
    constexpr DWORD BASE = ALPHABET.size();
    WString text;
    for (; digits > 0; --digits, number /= BASE) {
        text.insert(text.begin(), ALPHABET[number % BASE]);
    }
    return text;
}

/// An 8.3 name of the tick count and the thread id, whose top bit stands before the dot.
WString MakeBackupName() {
    constexpr int TICK_DIGITS = 6;
    constexpr int THREAD_DIGITS = 4;
    const WString thread = Base32(static_cast<std::uint16_t>(GetCurrentThreadId()), THREAD_DIGITS);
    return TEXT('A') + Base32(GetTickCount(), TICK_DIGITS) + thread.front() + TEXT('.') + thread.substr(1);
}

}  // namespace

void CorrelateBackupFilename(GrxBackupMap& backups) {
    if (backups.empty()) {
        return;
    }
    LOG_TRACE << "RveBackupMap.size() = " << backups.size();
    const WString prefix = MakeBackupName() + TEXT('.');
    for (auto& [pattern, path] : backups) {
        if (path.empty()) {
            continue;
        }
        const WString oldPath = WString(LONG_PATH_PREFIX) + path;
        const WString newPath = WString(oldPath).insert(oldPath.rfind(TEXT('\\')) + 1, prefix);
        if (MoveFileW(oldPath.c_str(), newPath.c_str())) {
            path = newPath;
        }
    }
}

}  // namespace oxel
