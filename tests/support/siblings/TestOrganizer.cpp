#include "support/siblings/TestOrganizer.h"

namespace oxel::test {

void TestOrganizer::FailCall(std::size_t nth, Status status) {
    const std::lock_guard lock(m_mutex);
    m_callsUntilFailure = nth;
    m_failure = status;
    m_countedCall.reset();
    m_failedCall.reset();
}

void TestOrganizer::FailCall(SiblingCall call, std::size_t nth) {
    const std::lock_guard lock(m_mutex);
    m_callsUntilFailure = nth;
    m_failure = OXEL_ERR_FAIL;
    m_countedCall = call;
    m_failedCall.reset();
}

std::optional<SiblingCall> TestOrganizer::FailedCall() const {
    const std::lock_guard lock(m_mutex);
    return m_failedCall;
}

Status TestOrganizer::Route(InterfaceId id, standin::Sibling& sibling, CommandId command, void* in, void* out) {
    m_calls.Add({id, command});
    const std::optional<Status> failure = InjectedFailure({id, command});
    return failure ? *failure : sibling.CallFunc(command, in, out);
}

std::optional<Status> TestOrganizer::InjectedFailure(SiblingCall call) {
    if (m_callsUntilFailure.load(std::memory_order_relaxed) == 0) {
        return std::nullopt;  // A lock on every call would hide the module's races.
    }
    const std::lock_guard lock(m_mutex);
    if (m_countedCall.value_or(call) != call || m_callsUntilFailure == 0 || --m_callsUntilFailure != 0) {
        return std::nullopt;
    }
    m_failedCall = call;
    return m_failure;
}

}  // namespace oxel::test
