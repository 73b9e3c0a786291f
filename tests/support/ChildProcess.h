// A real process for a test to scan and to end: the only kind that the module is permitted to end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/windows/TerminationPermit.h"

namespace oxel::test {

/// Runs `cat`, or a copy of it, until it is ended or this object goes.
class ChildProcess {
public:
    /// Returns once the program has started. Throws when it cannot be.
    explicit ChildProcess(std::vector<std::string> command = {"/bin/cat"});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] DWORD Id() const { return static_cast<DWORD>(m_id); }

    /// Passes a short text through the process, which leaves it in its memory. False when the process has ended.
    bool Echo(std::string_view text) const;
    [[nodiscard]] bool IsAlive() const { return Echo("?"); }

private:
    pid_t m_id = 0;
    standin::Descriptor m_channel;  ///< To its input and from its output.
    std::optional<standin::TerminationPermit> m_permit;
};

}  // namespace oxel::test
