/*
 * Makes GUID text with the Windows RPC functions. CreateGuidStringA caches one under a lock for
 * the whole process.
 */
#include "utility/kitCommon/Guid.h"

#include <windows.h>

#include <rpc.h>

#include <mutex>
#include <string_view>

#include "platform/abi/ScanRequestHeader.h"

namespace oxel {

bool CreateGuidStringA(std::string& guid) {
    static std::mutex mutex;
    static char processGuid[GUID_TEXT_SIZE] = {};

    const std::scoped_lock lock(mutex);
    // A failed attempt leaves the first character null, so the next call tries again.
    if (processGuid[0] == '\0' && !CreateGuidStringBuf(processGuid, sizeof(processGuid))) {
        return false;
    }
    guid = processGuid;
    return true;
}

bool CreateGuidStringBuf(char* buffer, std::size_t size) {
    UUID uuid{};
    RPC_CSTR allocated = nullptr;
    if (UuidCreate(&uuid) != RPC_S_OK || UuidToStringA(&uuid, &allocated) != RPC_S_OK) {
        return false;
    }
    const std::string_view text = reinterpret_cast<const char*>(allocated);
    // Strictly less, to keep a byte for the terminator: 36 characters need a size of 37.
    const bool fits = buffer != nullptr && text.size() < size;
    if (fits) {
        buffer[text.copy(buffer, text.size())] = '\0';
    }
    RpcStringFreeA(&allocated);
    return fits;
}

}  // namespace oxel
