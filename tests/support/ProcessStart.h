// Starting a test's child process on Windows, past a fault of Wine's. Included by the Windows files alone.
#pragma once

#include <windows.h>

namespace oxel::test {

/// Calls `start`, which calls CreateProcessW and answers what it answered, and calls it again while it fails with
/// ERROR_INTERNAL_ERROR, at most three times in all. Wine now and then ends a new process before its start has
/// finished, whatever the program and while nothing else touches it: about one start in 4,000 under load, and the
/// next start succeeds. No other fault of a start is Wine's alone, so no other is tried again.
template <class Start>
BOOL StartPastWinesLostStarts(Start&& start) {
    constexpr int STARTS = 3;
    for (int attempt = 1;; ++attempt) {
        if (start()) {
            return TRUE;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == STARTS) {
            return FALSE;
        }
    }
}

}  // namespace oxel::test
