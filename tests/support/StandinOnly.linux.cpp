#include "support/StandinOnly.h"

bool oxel::test::HasStandin() {
    return true;
}

bool oxel::test::RunsUnderWine() {
    return false;
}
