#include "utility/kitCommon/volume/DriveInfo.h"

#include <winioctl.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "utility/kitCommon/io/LfaOpen.h"

namespace oxel {
namespace {

constexpr DWORD MOST_EXTENTS = 32;

struct RetrievalPointers {
    RETRIEVAL_POINTERS_BUFFER first;
    LARGE_INTEGER furtherExtents[MOST_EXTENTS - 1][2];
};
static_assert(sizeof(RetrievalPointers) == 528);

}  // namespace

void DriveInfo::GetFileExtents(const WCHAR* path, std::uint64_t& firstLcn, std::uint32_t& extentCount) const {
    firstLcn = 0;
    extentCount = 0;
    LfaOpenHolder holder{.table = m_table != nullptr ? *m_table : LfaFunctionTable{}};
    HANDLE file = CreateFileWOplock(holder, path, FILE_READ_ATTRIBUTES, FILE_SHARE_ALL);
    if (!IsValidHandle(file)) {
        return;
    }
    const ScopeExit closeFile([&] { CloseLfaHandle(holder, file); });

    STARTING_VCN_INPUT_BUFFER start{};
    RetrievalPointers reply{};
    DWORD returned = 0;
    if (!DeviceIoControl(file, FSCTL_GET_RETRIEVAL_POINTERS, &start, sizeof start, &reply, sizeof reply, &returned,
                         nullptr) &&
        GetLastError() != ERROR_MORE_DATA) {
        if (GetLastError() != ERROR_HANDLE_EOF) {
            LOG_ERROR << "Error: DeviceIoControl = " << GetLastError();
        }
        return;
    }
    const RETRIEVAL_POINTERS_BUFFER& pointers = reply.first;
    if (pointers.ExtentCount == 0 || pointers.StartingVcn.QuadPart != 0) {
        LOG_ERROR << "Error: ExtentCount = " << pointers.ExtentCount
                  << " StartingVcn = " << pointers.StartingVcn.QuadPart;
        return;
    }
    firstLcn = static_cast<std::uint64_t>(pointers.Extents[0].Lcn.QuadPart);
    extentCount = std::min(pointers.ExtentCount, MOST_EXTENTS);
}

}  // namespace oxel
