#include "support/NoncriticalAnswer.h"

namespace oxel::test {

// The stand-in keeps the mark and answers for every process.
struct NoncriticalAnswer::Patch {};

NoncriticalAnswer::NoncriticalAnswer() = default;
NoncriticalAnswer::~NoncriticalAnswer() = default;

}  // namespace oxel::test
