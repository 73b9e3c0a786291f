#include "support/CriticalMark.h"

#include <windows.h>

#include <stdexcept>

#include "standin/windows/system/Process.h"

namespace oxel::test {
namespace {

constexpr ULONG BREAK_ON_TERMINATION = 29;  ///< The class of process information that the mark is

}  // namespace

bool SystemKeepsCriticalMarks() {
    return true;
}

ScopedCriticalMark::ScopedCriticalMark(bool critical) {
    ULONG mark = critical ? 1 : 0;
    if (standin::NtSetInformationProcess(GetCurrentProcess(), BREAK_ON_TERMINATION, &mark, sizeof mark) != 0) {
        throw std::runtime_error("NtSetInformationProcess refused the critical mark");
    }
}

// The stand-in's mark is this process's own and harms nothing when it ends.
ScopedCriticalMark::~ScopedCriticalMark() = default;

}  // namespace oxel::test
