// Marks the test's own process critical, as the system marks its vital services, for the code that takes the mark off.
#pragma once

#include <gtest/gtest.h>

namespace oxel::test {

/// Whether the system keeps the mark at all; Wine does not. Where it does not, the module ends no process, since it
/// cannot tell that ending one would not stop the machine.
bool SystemKeepsCriticalMarks();

/// Sets the mark, with the debug privilege enabled by the caller, and takes it off again when it goes: on Windows a
/// process that ends while marked stops the machine. Throws when the mark cannot be set.
class ScopedCriticalMark {
public:
    explicit ScopedCriticalMark(bool critical);
    ScopedCriticalMark(const ScopedCriticalMark&) = delete;
    ScopedCriticalMark& operator=(const ScopedCriticalMark&) = delete;
    ~ScopedCriticalMark();  // NOLINT(performance-trivially-destructible): only on Linux, where no mark outlives it
};

}  // namespace oxel::test

/// Skips the test where the system keeps no critical mark, and so the module ends no process.
#define OXEL_NEEDS_CRITICAL_MARKS()                \
    if (!::oxel::test::SystemKeepsCriticalMarks()) \
    GTEST_SKIP() << "The system keeps no critical-process mark, as Wine does not, so no process may be ended"
