#include "support/HeldTimeOfDay.h"

#include "standin/windows/Clock.h"

namespace oxel::test {

struct HeldTimeOfDay::Hold {
    standin::ScopedClockSpeed stopped{0};
};

HeldTimeOfDay::HeldTimeOfDay() : m_hold(std::make_unique<Hold>()) {}

HeldTimeOfDay::~HeldTimeOfDay() = default;

void HeldTimeOfDay::Advance(std::chrono::seconds step) {
    standin::AdvanceClock(step);
}

}  // namespace oxel::test
