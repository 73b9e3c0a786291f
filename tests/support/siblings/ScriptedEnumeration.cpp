#include "support/siblings/ScriptedEnumeration.h"

#include <map>

#include "platform/enumeration/WideJson.h"
#include "scanmanager/filters/PathServices.h"

namespace oxel::test {
namespace {

Status Send(const EnumCallbackSlot& slot, const Json::Value& object) {
    return slot.onRecord(WriteWideJson(object).c_str(), slot.context);
}

Json::Value PathObject(const char* type, WStringView path) {
    Json::Value object;
    object["Type"] = type;
    object["FilePath"] = ToJsonText(path);
    return object;
}

/// One request for a file or a folder. Its paths go out in the form in which the request has its own.
class Walk {
public:
    Walk(const Json::Value& request, const EnumCallbackSlot& slot)
        : m_request(request), m_slot(slot), m_root(FromJsonText(request["FilePath"])) {
        m_prefix = m_root.substr(0, m_root.size() - RemoveLongPathPrefix(m_root).size());
        if (m_root.ends_with(TEXT('\\'))) {
            m_root.pop_back();
        }
    }

    Status Visit(const ListedFile& file) {
        const WString path = m_prefix + file.path;
        if (m_request["Action"] == "file") {
            return path == m_root ? SendFile(path, file) : OXEL_SUCCESS;
        }
        if (!path.starts_with(m_root + TEXT('\\')) ||
            (!m_request["FlagIncludeSubDir"].asBool() && path.rfind(TEXT('\\')) != m_root.size())) {
            return OXEL_SUCCESS;
        }
        for (std::size_t end = m_root.size(); end != WString::npos; end = path.find(TEXT('\\'), end + 1)) {
            if (const Status answer = Enter(path.substr(0, end)); answer != OXEL_SUCCESS) {
                return answer;
            }
        }
        return SendFile(path, file);
    }

private:
    Status Enter(const WString& folder) {
        const auto known = m_folderAnswers.find(folder);
        return known != m_folderAnswers.end() ? known->second
                                              : m_folderAnswers[folder] = Send(m_slot, PathObject("folder", folder));
    }

    Status SendFile(const WString& path, const ListedFile& file) const {
        const std::size_t separator = path.rfind(TEXT('\\'));
        Json::Value object;
        object["Type"] = "file";
        object["FileFolder"] = ToJsonText(path.substr(0, separator));
        object["FileName"] = ToJsonText(path.substr(separator + 1));
        object["FileAttributes"] = static_cast<Json::UInt>(file.attributes);
        object["FileSizeHigh"] = static_cast<std::uint32_t>(file.size >> 32);
        object["FileSizeLow"] = static_cast<std::uint32_t>(file.size);
        Status answer = Send(m_slot, object);
        for (const WString& stream : file.streams) {
            if (answer != OXEL_ENUM_STOP && m_request["FlagEnumAds"].asBool()) {
                answer = Send(m_slot, PathObject("ads", WString(path).append(1, TEXT(':')).append(stream)));
            }
        }
        return answer;
    }

    const Json::Value& m_request;
    const EnumCallbackSlot& m_slot;
    WString m_root;
    WString m_prefix;
    std::map<WString, Status> m_folderAnswers;
};

}  // namespace

ScriptedEnumeration::ScriptedEnumeration() {
    On(CMD_ENUM_REQUEST, [this](void* in, void* out) {
        const Json::Value request = ParseWideJson(static_cast<const WCHAR*>(in));
        m_requests.Add(request);
        const Status status = Enumerate(request, *static_cast<const EnumCallbackSlot*>(out));
        m_afterEachRequest();
        return status;
    });
}

void ScriptedEnumeration::AddAutorun(WStringView imagePath) {
    Json::Value object;
    object["Type"] = "autorun";
    object["ImagePath"] = ToJsonText(imagePath);
    AddObject("autorun", object);
}

Status ScriptedEnumeration::Enumerate(const Json::Value& request, const EnumCallbackSlot& slot) const {
    for (const auto& [action, object] : m_objects) {
        if (request["Action"] == action && Send(slot, object) == OXEL_ENUM_STOP) {
            return OXEL_ENUM_STOP;
        }
    }
    if (request.isMember("FilePath")) {
        Walk walk(request, slot);
        for (const ListedFile& file : m_files) {
            if (walk.Visit(file) == OXEL_ENUM_STOP) {
                return OXEL_ENUM_STOP;
            }
        }
    }
    return OXEL_SUCCESS;
}

}  // namespace oxel::test
