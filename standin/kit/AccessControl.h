// What a test may ask of the access-control stand-in. It notes whom each thread acts as, and changes no rights.
#pragma once

#include <kitAccessControl.h>

#include <optional>

namespace oxel::standin {

struct Requester {
    DWORD threadId = 0;
    DWORD processId = 0;

    friend bool operator==(Requester, Requester) = default;
};

/// Whom the calling thread acts as. Ask it from a scripted sibling to learn as whom a call was made.
[[nodiscard]] std::optional<Requester> ImpersonatedRequester() noexcept;

/// The number of threads that have not reverted.
[[nodiscard]] int ImpersonatingThreadCount() noexcept;

/// What impersonating and reverting return from now on. A revert that is told to fail still reverts.
void SetImpersonationResults(Status impersonate, Status revert) noexcept;

}  // namespace oxel::standin
