// Lets the module end a test's own process where the system cannot say whether a process is critical.
#pragma once

#include <memory>

namespace oxel::test {

/// While it lives, where the system keeps no critical-process mark (as under Wine, which fails the question), the
/// module's question whether a process carries the mark is answered "it does not", so that the module may end the
/// test's own child. Where the system answers, its answer stands; on Linux the stand-in always does. One at a time.
class NoncriticalAnswer {
public:
    NoncriticalAnswer();
    NoncriticalAnswer(const NoncriticalAnswer&) = delete;
    NoncriticalAnswer& operator=(const NoncriticalAnswer&) = delete;
    ~NoncriticalAnswer();

private:
    struct Patch;  ///< What each system holds while the answer is given.
    std::unique_ptr<Patch> m_patch;
};

}  // namespace oxel::test
