#include "support/ThisProcess.h"

#include <unistd.h>

namespace oxel::test {

std::optional<DWORD> ParentProcessId() {
    const pid_t parent = getppid();
    return parent != 0 ? std::optional(static_cast<DWORD>(parent)) : std::nullopt;
}

std::string UserSidString() {
    return geteuid() == 0 ? "S-1-5-18" : "S-1-22-1-" + std::to_string(geteuid());
}

std::string_view ExecutableSignature() {
    return "\177ELF";
}

}  // namespace oxel::test
