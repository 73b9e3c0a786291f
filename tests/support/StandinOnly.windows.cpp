#include "support/StandinOnly.h"

bool oxel::test::HasStandin() {
    return false;
}
