#include "standin/siblings/enumeration/FileWalk.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <string>

namespace oxel::standin {
namespace {

// The objects are written by hand because there is one for every file. Of the characters that JSON escapes, a Windows
// path can hold only the backslash.
void AppendText(WString& json, WStringView member, WStringView path) {
    json.append(TEXT(",\"")).append(member).append(TEXT("\":\""));
    for (std::size_t end = 0; (end = path.find(TEXT('\\'))) != WStringView::npos; path.remove_prefix(end + 1)) {
        json.append(path.substr(0, end)).append(TEXT("\\\\"));
    }
    json.append(path).append(TEXT("\""));
}

void AppendNumber(WString& json, WStringView member, std::uint32_t number) {
    char digits[std::numeric_limits<std::uint32_t>::digits10 + 1];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    json.append(TEXT(",\"")).append(member).append(TEXT("\":"));
    for (const char* digit = digits; digit != end; ++digit) {
        json += static_cast<WCHAR>(*digit);
    }
}

}  // namespace

Status FileWalk::SendFolder() {
    m_json = TEXT(R"({"Type":"folder")");
    AppendText(m_json, TEXT("FilePath"), m_folder);
    AppendNumber(m_json, TEXT("FileAttributes"), FILE_ATTRIBUTE_DIRECTORY);
    return Send();
}

Status FileWalk::SendFile(WStringView name, std::uint64_t size) {
    if (m_folderMemberOf != m_folder) {  // the files of a folder come one after another
        m_folderMemberOf = m_folder;
        m_folderMember.clear();
        AppendText(m_folderMember, TEXT("FileFolder"), m_folder);
    }
    m_json = TEXT(R"({"Type":"file")");
    m_json += m_folderMember;
    AppendText(m_json, TEXT("FileName"), name);
    AppendNumber(m_json, TEXT("FileAttributes"), FILE_ATTRIBUTE_NORMAL);
    AppendNumber(m_json, TEXT("FileSizeHigh"), static_cast<std::uint32_t>(size >> 32));
    AppendNumber(m_json, TEXT("FileSizeLow"), static_cast<std::uint32_t>(size));
    return Send();
}

// Any answer but the two that steer the walk concerns that one item.
Status FileWalk::Send() {
    m_json += TEXT('}');
    const Status answer = m_slot.onRecord(m_json.c_str(), m_slot.context);
    return answer == OXEL_ENUM_STOP || answer == OXEL_ENUM_SKIP_FOLDER ? answer : OXEL_SUCCESS;
}

Status FileWalk::Skip(WStringView path, std::error_code error) {
    const std::string reason = "not scanned: " + error.message();
    m_listener.OnFailure({.location = path, .status = OXEL_ERR_ACCESS_FAILED, .reason = reason});
    return OXEL_SUCCESS;
}

}  // namespace oxel::standin
