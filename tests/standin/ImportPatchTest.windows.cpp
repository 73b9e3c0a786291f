#include <windows.h>

#include <optional>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

std::optional<TypedImportPatch<decltype(GetCurrentProcessId)>> g_outer;
std::optional<TypedImportPatch<decltype(GetCurrentProcessId)>> g_inner;

DWORD WINAPI OuterId() {
    return g_outer->Original()() + 1;
}

DWORD WINAPI InnerId() {
    return g_inner->Original()() + 10;
}

// The compiler takes an import's address as fixed and keeps it in a register across calls: a call made fresh reads it.
[[gnu::noinline]] DWORD ProcessId() {
    return GetCurrentProcessId();
}

TEST(ImportPatch, RedirectsTheProgramsImportAndNestsInEitherOrder) {
    const DWORD id = ProcessId();
    g_outer.emplace("KERNEL32.dll", "GetCurrentProcessId", &OuterId);
    EXPECT_EQ(ProcessId(), id + 1);
    g_inner.emplace("kernel32.dll", "GetCurrentProcessId", &InnerId);
    EXPECT_EQ(ProcessId(), id + 11);
    g_inner.reset();
    EXPECT_EQ(ProcessId(), id + 1);
    g_outer.reset();
    EXPECT_EQ(ProcessId(), id);

    // The older patch ends first: the newer one then calls on to the system.
    g_outer.emplace("kernel32.dll", "GetCurrentProcessId", &OuterId);
    g_inner.emplace("kernel32.dll", "GetCurrentProcessId", &InnerId);
    g_outer.reset();
    EXPECT_EQ(ProcessId(), id + 10);
    g_inner.reset();
    EXPECT_EQ(ProcessId(), id);
}

TEST(ImportPatch, NamesAFunctionThatTheProgramDoesNotImport) {
    EXPECT_THAT([] { ImportPatch patch("kernel32.dll", "NoSuchFunction", nullptr); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("NoSuchFunction")));
    EXPECT_THAT([] { ImportPatch patch("user32.dll", "GetCurrentProcessId", nullptr); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("GetCurrentProcessId")));
}

}  // namespace
}  // namespace oxel::test
