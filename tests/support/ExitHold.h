// Holds a child process at its end, for a test of what becomes of a process that does not end in time.
#pragma once

#include <windows.h>

namespace oxel::test {

/// On Linux a tracer holds the process once it is told to end, until the hold goes. Windows has no such hold short of
/// a debugger, and the one test that needs it needs the stand-in's steered clock too: there it holds nothing.
class ExitHold {
public:
    explicit ExitHold(DWORD processId);
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;
    ~ExitHold();

    /// False where the process cannot be held; then nothing was changed.
    explicit operator bool() const { return m_holding; }

    /// Returns once the process has been told to end and is held at its end.
    void AwaitEnd() const;

private:
    DWORD m_processId;
    bool m_holding = false;
};

}  // namespace oxel::test
