// Hands the regular files of a folder tree to an enumeration's caller. Links are not followed; like pipes and devices
// they have no content of their own, and are left out.
#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>

#include "platform/abi/services/Enumeration.h"
#include "standin/siblings/ScanListener.h"

namespace oxel::standin {

class FileWalk {
public:
    FileWalk(const EnumCallbackSlot& slot, ScanListener& listener) : m_slot(slot), m_listener(listener) {}

    // Both give OXEL_ENUM_STOP when the caller asked for it.
    Status OfFile(WStringView path);
    Status OfFolder(WStringView path, bool recurse);

private:
    struct Walker;  ///< Lists the folders: one for each system.

    Status SendFolder();
    Status SendFile(WStringView name, std::uint64_t size);
    Status Send();
    Status Skip(WStringView path, std::error_code error);

    const EnumCallbackSlot& m_slot;
    ScanListener& m_listener;
    bool m_recurse = false;
    WString m_folder;  ///< The Windows path of the folder that is being listed, without a last backslash.
    WString m_name;
    WString m_json;
    WString m_folderMember;  ///< The folder's member of a file's object, as written for the folder named here.
    WString m_folderMemberOf;
};

}  // namespace oxel::standin
