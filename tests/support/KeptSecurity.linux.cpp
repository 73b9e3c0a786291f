#include "support/KeptSecurity.h"

#include <stdexcept>

namespace oxel::test {

struct KeptSecurity::Patch {};

bool KeptSecurity::Possible() {
    return false;
}

KeptSecurity::KeptSecurity(const WString& /*folder*/) {
    throw std::logic_error("The Linux stand-in keeps the files' owners itself");
}

KeptSecurity::~KeptSecurity() = default;

}  // namespace oxel::test
