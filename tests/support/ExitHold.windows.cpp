#include "support/ExitHold.h"

#include <stdexcept>

namespace oxel::test {

ExitHold::ExitHold(DWORD processId) : m_processId(processId) {}

ExitHold::~ExitHold() = default;

void ExitHold::AwaitEnd() const {
    throw std::logic_error("Windows holds no process at its end: skip where the hold is false");
}

}  // namespace oxel::test
