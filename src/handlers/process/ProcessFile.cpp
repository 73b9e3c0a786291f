#include "handlers/process/ProcessFile.h"

#include <string_view>
#include <tuple>

#include "platform/Log.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

enum class Spelling {
    Exact,     ///< As the loader recorded it.
    AsStarted  ///< As whoever started the process wrote it: perhaps in quotes, with variables or with a prefix.
};

/// `names` says in the log which paths the item should have had.
template <typename Record>
std::optional<ProcessFile> Select(const Record& item, const WCHAR* path, Spelling spelling, std::string_view names) {
    if (ViewOrEmpty(path).empty() || ViewOrEmpty(item.imagePath).empty()) {
        LOG_ERROR << "ProcessScanHandler::EnumProcessCB(): == " << names << " name is null or empty string!";
        return std::nullopt;
    }
    const auto spell = [&](WStringView text) {
        return spelling == Spelling::Exact ? WString(text) : NormalizedProcessPath(text);
    };
    return ProcessFile{spell(path), spell(item.imagePath), item.processId, item.callerValue1, item.callerValue2};
}

}  // namespace

WString NormalizedProcessPath(WStringView given) {
    WString path(given);
    std::ignore = NormalizeFilePath(path);  // A path that cannot be expanded is tried as it is.

    // Of `\\?\UNC\server\share` it leaves `UNC\server\share`, which would be taken for a relative path.
    constexpr WStringView UNC = TEXT("UNC\\");
    if (StartsWithNoCase(path, UNC) && given.find(TEXT("?\\")) != WStringView::npos) {
        path.replace(0, UNC.size(), TEXT("\\\\"));
    }
    return path;
}

std::optional<ProcessFile> ProcessFileOf(EnumRecordType type, const void* record) {
    switch (type) {
        case EnumRecordType::Module: {
            const auto& item = *static_cast<const EnumModuleRecord*>(record);
            const bool isMainImage = item.orderNumber == 0;
            return Select(item, item.modulePath, isMainImage ? Spelling::AsStarted : Spelling::Exact,
                          "process or module");
        }
        case EnumRecordType::CmdLineFile: {
            const auto& item = *static_cast<const EnumCmdLineFileRecord*>(record);
            return Select(item, item.filePath, Spelling::AsStarted, "process or cmdline file");
        }
        case EnumRecordType::Process: {
            const auto& item = *static_cast<const EnumProcessRecord*>(record);
            return Select(item, item.imagePath, Spelling::Exact, "process");
        }
        default:
            LOG_ERROR << "ProcessScanHandler::EnumProcessCB(): == invalid enum type ! uiEnumTypeId: " << type;
            return std::nullopt;
    }
}

}  // namespace oxel
