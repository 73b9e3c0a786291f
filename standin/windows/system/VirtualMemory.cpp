// Regions of pages, mapped from the system. The page in front of each region records its length, which the release
// needs and the caller does not give.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "standin/windows/core/Errors.h"

using namespace oxel::standin;

namespace {

std::size_t PageSize() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protection) {
    if (address != nullptr || size == 0 || allocationType != (MEM_COMMIT | MEM_RESERVE) ||
        protection != PAGE_READWRITE) {
        return Fail<LPVOID>(ERROR_INVALID_PARAMETER);
    }
    if (FaultInjected(__func__)) {
        return nullptr;
    }
    const std::size_t page = PageSize();
    if (size > SIZE_MAX - 2 * page) {
        return Fail<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    }
    const std::size_t length = page + (size + page - 1) / page * page;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return Fail<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    }
    *static_cast<std::size_t*>(start) = length;
    return static_cast<std::byte*>(start) + page;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    if (address == nullptr || size != 0 || freeType != MEM_RELEASE) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    void* start = static_cast<std::byte*>(address) - PageSize();
    return munmap(start, *static_cast<const std::size_t*>(start)) == 0 ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}
