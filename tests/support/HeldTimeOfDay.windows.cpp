#include "support/HeldTimeOfDay.h"

#include <windows.h>

#include <atomic>
#include <ctime>
#include <stdexcept>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

constexpr __time64_t NOT_HELD = -1;

/// Read by the redirected call, which may come on any thread once the patch is written: so it is set before.
std::atomic<__time64_t> g_held = NOT_HELD;

__time64_t __cdecl HeldTime(__time64_t* time) {
    const __time64_t held = g_held.load();
    if (time != nullptr) {
        *time = held;
    }
    return held;
}

/// Holds the one time from before the patch is written until after it is taken back.
class Claim {
public:
    Claim() {
        __time64_t none = NOT_HELD;
        if (!g_held.compare_exchange_strong(none, _time64(nullptr))) {
            throw std::logic_error("Only one HeldTimeOfDay may live at a time");
        }
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { g_held = NOT_HELD; }
};

}  // namespace

struct HeldTimeOfDay::Hold {
    const Claim claim;
    const TypedImportPatch<decltype(_time64)> time{"msvcrt.dll", "_time64", &HeldTime};
};

HeldTimeOfDay::HeldTimeOfDay() : m_hold(std::make_unique<Hold>()) {}

HeldTimeOfDay::~HeldTimeOfDay() = default;

void HeldTimeOfDay::Advance(std::chrono::seconds step) {
    g_held += step.count();
}

}  // namespace oxel::test
