// Skips, on real Windows, a test that needs what only the Linux stand-in of Windows gives.
#pragma once

#include <gtest/gtest.h>

namespace oxel::test {

/// True where the tests run over the Linux stand-in of Windows, which can inject faults into Windows calls, script
/// drives and their change journals, and steer the clock. Real Windows, and Wine, give none of these.
bool HasStandin();

/// True under Wine, which serves a few calls otherwise than Windows does.
bool RunsUnderWine();

}  // namespace oxel::test

/// Skips the test where there is no stand-in, saying what it needs of it: OXEL_NEEDS_STANDIN("an injected fault").
/// Call it in the test's body or its fixture's SetUp, before anything that needs the stand-in.
#define OXEL_NEEDS_STANDIN(what)     \
    if (!::oxel::test::HasStandin()) \
    GTEST_SKIP() << "Needs " << (what) << ", which only the Linux stand-in of Windows gives"

/// Skips the test under Wine, naming the call that Wine does not serve as Windows does and how:
/// OXEL_SKIP_UNDER_WINE("FSCTL_GET_RETRIEVAL_POINTERS, which it answers with the same made-up extent for every file").
#define OXEL_SKIP_UNDER_WINE(call)     \
    if (::oxel::test::RunsUnderWine()) \
    GTEST_SKIP() << "Wine does not serve " << (call)
