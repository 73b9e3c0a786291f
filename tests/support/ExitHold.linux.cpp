#include "support/ExitHold.h"

#include <sys/ptrace.h>
#include <sys/wait.h>

namespace oxel::test {

ExitHold::ExitHold(DWORD processId)
    : m_processId(processId), m_holding(ptrace(PTRACE_SEIZE, processId, nullptr, PTRACE_O_TRACEEXIT) == 0) {}

ExitHold::~ExitHold() {
    if (m_holding) {
        ptrace(PTRACE_DETACH, m_processId, nullptr, nullptr);
    }
}

void ExitHold::AwaitEnd() const {
    waitpid(static_cast<pid_t>(m_processId), nullptr, 0);
}

}  // namespace oxel::test
