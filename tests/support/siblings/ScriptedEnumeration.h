// An enumeration service that reports what a test has listed, whatever is on the disk.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/services/Enumeration.h"
#include "support/siblings/ScriptedSibling.h"

namespace oxel::test {

struct ListedFile {
    WString path;  ///< Without the long-path prefix.
    std::uint64_t size = 0;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    std::vector<WString> streams{};  ///< The names of its alternate data streams.
};

/// Reports in the order of listing, each folder before its first file, and obeys the answers that skip a folder or
/// stop the walk. List everything before the scan starts.
class ScriptedEnumeration : public ScriptedSibling {
public:
    ScriptedEnumeration();

    void AddFile(ListedFile file) { m_files.push_back(std::move(file)); }
    void AddAutorun(WStringView imagePath);

    /// An object that is sent as it stands for every request of that action, such as "process".
    void AddObject(std::string action, Json::Value object) {
        m_objects.emplace_back(std::move(action), std::move(object));
    }

    /// Runs when a request has had all its objects.
    void AfterEachRequest(std::function<void()> hook) { m_afterEachRequest = std::move(hook); }

    [[nodiscard]] const Recording<Json::Value>& Requests() const { return m_requests; }

private:
    Status Enumerate(const Json::Value& request, const EnumCallbackSlot& slot) const;

    std::vector<ListedFile> m_files;
    std::vector<std::pair<std::string, Json::Value>> m_objects;
    std::function<void()> m_afterEachRequest = [] {};
    Recording<Json::Value> m_requests;
};

}  // namespace oxel::test
