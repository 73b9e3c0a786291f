// A place where the module's threads wait until the test lets them on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "support/Recording.h"

namespace oxel::test {

/// Call `Pass` in a script; the test waits for the arrival, acts while the scan stands still, and opens.
class Checkpoint {
public:
    /// Blocks until the checkpoint is open.
    void Pass() {
        m_arrivals.Add(true);
        EXPECT_TRUE(m_opened.WaitFor()) << "The checkpoint was never opened.";
    }

    [[nodiscard]] bool WaitForArrival(std::size_t count = 1) const { return m_arrivals.WaitFor(count); }

    /// For good.
    void Open() { m_opened.Add(true); }

private:
    Recording<bool> m_arrivals;
    Recording<bool> m_opened;
};

}  // namespace oxel::test
