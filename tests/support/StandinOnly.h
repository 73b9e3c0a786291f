// Skips, on real Windows, a test that needs what only the Linux stand-in of Windows gives.
#pragma once

#include <gtest/gtest.h>

namespace oxel::test {

/// True where the tests run over the Linux stand-in of Windows, which can inject faults into Windows calls, script
/// drives and their change journals, and steer the clock. Real Windows, and Wine, give none of these.
bool HasStandin();

}  // namespace oxel::test

/// Skips the test where there is no stand-in, saying what it needs of it: OXEL_NEEDS_STANDIN("an injected fault").
/// Call it in the test's body or its fixture's SetUp, before anything that needs the stand-in.
#define OXEL_NEEDS_STANDIN(what)     \
    if (!::oxel::test::HasStandin()) \
    GTEST_SKIP() << "Needs " << (what) << ", which only the Linux stand-in of Windows gives"
