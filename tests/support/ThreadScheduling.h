// What the system's scheduler holds of the calling thread's priority, seen apart from the calls under test.
#pragma once

#include <optional>

namespace oxel::test {

/// Whether the system runs the calling thread below the normal priority: on Linux by the policy that the stand-in
/// gives a lowered thread, where it can tell (nothing when the thread has a policy of its own that the stand-in
/// leaves alone); on Windows by the thread's priority itself.
std::optional<bool> ScheduledBelowNormal();

}  // namespace oxel::test
