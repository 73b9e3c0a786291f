// The heap from which Windows hands out results.

#include <cstdlib>

#include "standin/windows/core/Errors.h"

HLOCAL LocalAlloc(UINT, SIZE_T size) {
    HLOCAL memory = std::calloc(1, size);
    return memory ? memory : oxel::standin::Fail<HLOCAL>(ERROR_NOT_ENOUGH_MEMORY);
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
