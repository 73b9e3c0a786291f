// Stands in for the platform's access-control library.
#pragma once

#include <windows.h>

#include "platform/abi/Status.h"

extern "C" {

/// Makes the calling thread act as the given thread or, with a thread id of 0, as the given process.
oxel::Status DoImpersonateWithThreadIdAndProcessId(DWORD threadId, DWORD processId) noexcept;

/// Takes what the impersonation returned. One that failed needs no undoing, and gives success.
oxel::Status RevertToSelfIfNeed(oxel::Status impersonation) noexcept;
}
