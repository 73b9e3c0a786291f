#include "ProcessFacts.h"

// The stand-in answers both from /proc.
bool oxel::test::TellsCriticalProcesses() {
    return true;
}

bool oxel::test::GivesCommandLines() {
    return true;
}
