/*
 * Joins libFuzzer's entry points to GoogleTest: a listener aborts on a failed expectation, so that
 * the fuzzer sees a crash, and each input is wrapped in an `Input` for the target's `Fuzz`. Its
 * readers consume bytes through `Take`, which stops at the end.
 */
#include "Harness.h"

#include <cstdlib>
#include <tuple>

namespace oxel::test {
namespace {

class AbortOnFailure final : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.failed()) {
            std::abort();
        }
    }
};

}  // namespace

std::string_view Input::Take(std::size_t count) {
    const std::string_view taken = m_rest.substr(0, count);
    m_rest.remove_prefix(taken.size());
    return taken;
}

std::string Input::Until(std::string_view end) {
    // Without an `end` the search gives npos, which `Take` cuts down to what remains; the next
    // `Take` then removes nothing.
    std::string bytes(Take(m_rest.find(end)));
    std::ignore = Take(end.size());
    return bytes;
}

WString Input::WideLine() {
    constexpr std::uint8_t ESCAPE = 0xFF;
    WString text;
    while (!IsEmpty()) {
        const std::uint8_t byte = Byte();
        if (byte == '\n') {
            break;
        }
        // An escaped unit skips the newline check, so it can bring in a line feed. Zero units are
        // dropped.
        if (const WCHAR unit = byte == ESCAPE ? Number<WCHAR>() : WCHAR{byte}; unit != 0) {
            text += unit;
        }
    }
    return text;
}

int InputsPerFixture() {
    const char* const count = std::getenv("FUZZ_INPUTS_PER_FIXTURE");
    return count != nullptr ? std::stoi(count) : 1;
}

}  // namespace oxel::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Behind the standard listener, which prints the failure. The list takes ownership.
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<oxel::test::AbortOnFailure>().release());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    oxel::test::Input input({reinterpret_cast<const char*>(data), size});
    oxel::test::Fuzz(input);
    return 0;
}
