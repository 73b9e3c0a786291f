#include "ProcessFacts.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace oxel::test {
namespace {

/// Asked of this process, as the host asks it of others.
bool Answers(ULONG infoClass) {
    std::vector<std::byte> answer(4096);
    ULONG size = 0;
    return NtQueryInformationProcess(GetCurrentProcess(), static_cast<PROCESSINFOCLASS>(infoClass), answer.data(),
                                     static_cast<ULONG>(answer.size()), &size) >= 0;
}

constexpr ULONG BREAK_ON_TERMINATION = 29;
constexpr ULONG COMMAND_LINE_INFORMATION = 60;

}  // namespace

bool TellsCriticalProcesses() {
    return Answers(BREAK_ON_TERMINATION);
}

bool GivesCommandLines() {
    return Answers(COMMAND_LINE_INFORMATION);
}

}  // namespace oxel::test
