// Builds the value of a folder or file list, such as OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/OXEL_DataHandleWrapper.h"

namespace oxel::test {

inline OXEL_DataHandleWrapper PathListMessage(const std::vector<WString>& paths) {
    OXEL_DataHandleWrapper list;
    list.PutUInt32(0x20A38, static_cast<uint32_t>(paths.size()));
    for (const WString& path : paths) {
        OXEL_DataHandleWrapper entry(MessageId{0x100E3});
        entry.PutWString(0x20B03, path);
        list.PutData(entry);
    }
    return list;
}

}  // namespace oxel::test
