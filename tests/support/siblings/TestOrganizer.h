// An interface organizer that notes every call in order, and can make one fail.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "standin/siblings/InterfaceOrganizer.h"
#include "support/Recording.h"

namespace oxel::test {

struct SiblingCall {
    InterfaceId sibling;
    CommandId command = 0;

    friend bool operator==(SiblingCall, SiblingCall) = default;
};

class TestOrganizer final : public standin::InterfaceOrganizer {
public:
    [[nodiscard]] std::vector<SiblingCall> Calls() const { return m_calls.All(); }

    /// The `nth` call from now, counted from 1 over all siblings, returns `status` without reaching its sibling.
    void FailCall(std::size_t nth, Status status = OXEL_ERR_FAIL);
    /// The same, counting only the calls that equal `call`: other threads' calls cannot then shift the count.
    void FailCall(SiblingCall call, std::size_t nth);
    /// The call that FailCall hit; none when there were too few, which ends a sweep.
    [[nodiscard]] std::optional<SiblingCall> FailedCall() const;

private:
    Status Route(InterfaceId id, standin::Sibling& sibling, CommandId command, void* in, void* out) override;
    std::optional<Status> InjectedFailure(SiblingCall call);

    Recording<SiblingCall> m_calls;
    mutable std::mutex m_mutex;
    std::atomic<std::size_t> m_callsUntilFailure = 0;  ///< Changed under the lock.
    std::optional<SiblingCall> m_countedCall;
    Status m_failure{};
    std::optional<SiblingCall> m_failedCall;
};

}  // namespace oxel::test
