/*
 * Answers that nothing is possible here and throws when built, so a test has to ask Possible
 * first. Patch is empty but defined, since unique_ptr needs the complete type to destroy it.
 */
#include "support/AdministratorsAnswer.h"

#include <stdexcept>

namespace oxel::test {

struct AdministratorsAnswer::Patch {};

bool AdministratorsAnswer::Possible() {
    return false;
}

AdministratorsAnswer::AdministratorsAnswer(const WString& /*folder*/) {
    throw std::logic_error("The Linux stand-in keeps the files' owners: nothing is answered for it");
}

AdministratorsAnswer::~AdministratorsAnswer() = default;

}  // namespace oxel::test
