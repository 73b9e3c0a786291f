// Names a process that TerminateProcess may end. It refuses every other, so a wrong id can do no harm.
#pragma once

#include <windows.h>

#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {

/// Holds for the process that has the id now, not for one that is given the id later.
class TerminationPermit {
public:
    explicit TerminationPermit(DWORD processId);
    TerminationPermit(const TerminationPermit&) = delete;
    TerminationPermit& operator=(const TerminationPermit&) = delete;
    ~TerminationPermit();

private:
    friend BOOL(::TerminateProcess)(HANDLE process, UINT exitCode);

    const DWORD m_processId;
    const Descriptor m_process;  ///< A pidfd; none when there was no such process.
};

}  // namespace oxel::standin
