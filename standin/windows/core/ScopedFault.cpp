// Which calls a fault fails, on both systems: the Linux stand-in builds this, and so does the test support on Windows,
// whose faults are injected through the test program's imports.
#include "standin/windows/Faults.h"

namespace oxel::standin {

std::optional<DWORD> ScopedFault::FirstToFail(std::span<ScopedFault* const> faults, std::string_view call,
                                              std::basic_string_view<WCHAR> subject) {
    for (ScopedFault* fault : faults) {
        const FaultFilter& filter = fault->m_filter;
        const bool matches = fault->m_call == call && subject.find(filter.subject) != subject.npos;
        if (matches && ++fault->m_matches > filter.skip && fault->m_hits < filter.times) {
            ++fault->m_hits;
            return fault->m_error;
        }
    }
    return std::nullopt;
}

}  // namespace oxel::standin
