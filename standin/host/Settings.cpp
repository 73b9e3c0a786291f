#include "standin/host/Settings.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/abi/services/ConfigKeys.h"
#include "standin/host/Target.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

using PathLists = std::map<ConfigKey, std::vector<WString>>;

/// One to scan and one for the reader to fill; more were measured to gain nothing.
constexpr std::uint32_t BUFFERS_PER_THREAD = 2;

/// The files that the reader puts in their order on the disk before it reads them. With the module's default of
/// 10,000, the workers of any smaller folder wait until all of it has been listed and located.
constexpr std::uint32_t FILES_SORTED_TOGETHER = 64;

/// Some 49 days: the module counts its timer's milliseconds in 32 bits.
constexpr std::uint32_t LONGEST_JOURNAL_TIMEOUT_MINUTES = UINT32_MAX / 60'000;

/// Whether the user named a folder in the text, by the system's own separators.
bool NamesFolder(const std::string& text) {
    return fs::path(text).has_parent_path();
}

/// A pattern without a folder holds in every folder. Otherwise it is a path, seen from the working folder.
WString ToWindowsPattern(const std::string& pattern) {
    const bool isPath = NamesFolder(pattern);
    std::error_code unresolved;
    const fs::path path = isPath ? fs::weakly_canonical(fs::absolute(pattern), unresolved) : fs::path();
    WString text = isPath ? portable::ToWindowsPath(path).value_or(WString()) : portable::ToWindowsName(pattern);
    for (const char wildcard : {'*', '?'}) {
        std::ranges::replace(text, portable::ToWindowsName({&wildcard, 1}).front(), static_cast<WCHAR>(wildcard));
    }
    return text;
}

void AddExclusion(const std::string& exclusion, PathLists& lists) {
    std::error_code ignored;
    if (fs::is_directory(exclusion, ignored)) {
        lists[OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST].push_back(portable::ToWindowsPath(fs::canonical(exclusion)).value());
    } else {
        const ConfigKey list = fs::path(exclusion).filename().empty() ? OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST
                                                                      : OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST;
        lists[list].push_back(ToWindowsPattern(exclusion));
    }
}

/// An incremental scan sees its folder as a drive, where an exclusion that begins above it would match nothing: the
/// action would meet files that the user meant to spare.
void RejectIfAbove(const std::string& folder, const std::string& exclusion) {
    std::error_code unresolved;
    if (!NamesFolder(exclusion) && !fs::is_directory(exclusion, unresolved)) {
        return;
    }
    const std::string pattern = portable::NarrowText(fs::weakly_canonical(fs::absolute(exclusion), unresolved));
    const std::string root = portable::NarrowText(fs::canonical(folder));
    const std::size_t wildcard = pattern.find_first_of("*?");
    const bool above = wildcard != std::string::npos ? root.starts_with(pattern.substr(0, wildcard))
                                                     : pattern != root && PathBelow<char>(pattern, root);
    if (above && root != "/") {
        throw std::invalid_argument("--exclude " + exclusion + ": with --incremental it must begin inside the folder");
    }
}

OXEL_DataHandleWrapper ListMessage(const std::vector<WString>& entries) {
    OXEL_DataHandleWrapper list;
    list.PutUInt32(MSG_ID_PATH_LIST_COUNT, static_cast<std::uint32_t>(entries.size()));
    for (const WString& text : entries) {
        OXEL_DataHandleWrapper entry(MSG_ID_PATH_LIST_ENTRY);
        entry.PutUInt32(MSG_ID_RESULT, 0);
        entry.PutWString(MSG_ID_PATH_LIST_TEXT, text);
        list.PutData(entry);
    }
    return list;
}

/// Decimal, or hexadecimal behind "0x".
template <typename Number>
bool SetNumber(ConfigService& config, ConfigKey key, std::string_view text) {
    const bool hexadecimal = text.starts_with("0x");
    text.remove_prefix(hexadecimal ? 2 : 0);
    Number number{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number, hexadecimal ? 16 : 10);
    config.Set(key, number);
    return error == std::errc() && end == text.end();
}

/// False when the value does not fit the key. The entries of a list are separated by ";".
bool SetValue(const ConfigKeyInfo& info, const std::string& value, ConfigService& config, PathLists& lists) {
    switch (info.type) {
        case CONFIG_VALUE_BOOL:
            config.Set(info.key, value == "1" || value == "true");
            return value == "1" || value == "true" || value == "0" || value == "false";
        case CONFIG_VALUE_UINT16:
            return SetNumber<std::uint16_t>(config, info.key, value);
        case CONFIG_VALUE_INT32:
            return SetNumber<std::int32_t>(config, info.key, value);
        case CONFIG_VALUE_UINT32:
            return SetNumber<std::uint32_t>(config, info.key, value);
        case CONFIG_VALUE_INT64:
            return SetNumber<std::int64_t>(config, info.key, value);
        case CONFIG_VALUE_UINT64:
            return SetNumber<std::uint64_t>(config, info.key, value);
        case CONFIG_VALUE_WSTR:
            config.Set(info.key, portable::ToUtf16(value));
            return true;
        case CONFIG_VALUE_COMPLEX: {
            std::istringstream entries(value);
            for (std::string entry; std::getline(entries, entry, ';');) {
                lists[info.key].push_back(ToWindowsPattern(entry));
            }
            return info.key != OXEL_CFG_SCMGR_RESCAN_TASKS;  // the module's own record, and no list of paths
        }
        default:
            return false;
    }
}

void Set(const std::string& assignment, ConfigService& config, PathLists& lists) {
    const std::size_t equals = assignment.find('=');
    const ConfigKeyInfo* info = FindConfigKey(std::string_view(assignment).substr(0, equals));
    if (info == nullptr) {
        throw std::invalid_argument("--set " + assignment + ": there is no such setting");
    }
    if (equals == std::string::npos || !SetValue(*info, assignment.substr(equals + 1), config, lists)) {
        throw std::invalid_argument("--set " + assignment + ": not a value that this setting takes");
    }
}

std::string Describe(const std::vector<std::string>& assignments, const PathLists& lists) {
    std::string text;
    for (const std::string& assignment : assignments) {
        text += assignment + '\0';
    }
    for (const auto& [key, entries] : lists) {
        for (const WString& entry : entries) {
            text += std::to_string(key) + '=' + portable::ToUtf8(entry) + '\0';
        }
    }
    return text;
}

}  // namespace

std::string ApplySettings(const Options& options, const fs::path& quarantineFolder, ConfigService& config) {
    if (options.threads > 1) {
        config.Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, true);
        config.Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER, options.threads);
        config.Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_COUNT, options.threads * BUFFERS_PER_THREAD);
        config.Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, FILES_SORTED_TOGETHER);
    }

    if (options.incremental) {
        config.Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_TIMEOUT_IN_MINUTE, LONGEST_JOURNAL_TIMEOUT_MINUTES);
    }

    PathLists lists;
    const bool quarantineWanted = std::ranges::any_of(options.operands, [&](const std::string& operand) {
        std::error_code unresolved;
        return PathBelow(quarantineFolder, fs::canonical(operand, unresolved)).has_value();
    });
    if (!quarantineWanted) {
        lists[OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST].push_back(portable::ToWindowsPath(quarantineFolder).value());
    }
    for (const std::string& exclusion : options.exclusions) {
        if (options.incremental) {
            RejectIfAbove(options.operands.front(), exclusion);
        }
        AddExclusion(exclusion, lists);
    }
    for (const std::string& assignment : options.settings) {
        Set(assignment, config, lists);
    }
    for (const auto& [key, entries] : lists) {
        config.Set(key, ListMessage(entries));
    }
    return Describe(options.settings, lists);
}

}  // namespace oxel::standin
