/*
 * Satisfies the linker with a factory that throws std::logic_error when called.
 */
#include <stdexcept>

#include "Scenario.h"

std::unique_ptr<oxel::test::Stage> oxel::test::MakeJournalStage() {
    throw std::logic_error("the journal scan's stage needs the Linux stand-in's drives and change journals");
}
