#include "support/HeldTimeOfDay.h"

#include <windows.h>

#include <atomic>
#include <ctime>

#include "support/ImportPatch.h"

namespace oxel::test {
struct HeldTimeOfDay::Hold : LivePatches<Hold> {
    Hold() : LivePatches("HeldTimeOfDay") {}

    static __time64_t __cdecl HeldTime(__time64_t* time) {
        const __time64_t now = Live().held.load();
        if (time != nullptr) {
            *time = now;
        }
        return now;
    }

    std::atomic<__time64_t> held = _time64(nullptr);
    const TypedImportPatch<decltype(_time64)> time{"msvcrt.dll", "_time64", &HeldTime};
};

HeldTimeOfDay::HeldTimeOfDay() : m_hold(std::make_unique<Hold>()) {}

HeldTimeOfDay::~HeldTimeOfDay() = default;

void HeldTimeOfDay::Advance(std::chrono::seconds step) {
    m_hold->held += step.count();
}

}  // namespace oxel::test
