// What the fuzz targets share. Each defines `Fuzz`, in which any failed expectation counts as a crash.
#pragma once

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WString.h"

namespace oxel::test {

/// One input, read from the front so that seeds can be written by hand. Behind its end lie zeros and empty texts.
class Input {
public:
    explicit Input(std::string_view bytes) : m_rest(bytes) {}

    [[nodiscard]] bool IsEmpty() const { return m_rest.empty(); }

    std::uint8_t Byte() { return Number<std::uint8_t>(); }
    bool Bool() { return Byte() % 2 != 0; }

    template <typename T>
    T Number() {
        T value{};
        Take(sizeof value).copy(reinterpret_cast<char*>(&value), sizeof value);
        return value;
    }

    /// The element that the next byte selects.
    auto OneOf(const auto& choices) { return std::data(choices)[Byte() % std::size(choices)]; }

    /// The bytes up to the next `end`, which is consumed too.
    std::string Until(std::string_view end);
    std::string Line() { return Until("\n"); }

    /// A line in which each byte is a character, but 0xFF brings in a whole code unit. It holds no terminator.
    WString WideLine();

private:
    std::string_view Take(std::size_t count);

    std::string_view m_rest;
};

void Fuzz(Input& input);

/// Starting the module costs far more than a scan, so a fuzzer may let several inputs share it: the environment's
/// FUZZ_INPUTS_PER_FIXTURE. Without that, as in a replay, each input has its own.
int InputsPerFixture();

/// A `Scenario` is a fixture that can `Start` the module, given its first input, and `Play` each input. Its checks for
/// leaks run when it is replaced, as they do after a test.
template <typename Scenario>
void RunInFixture(Input& input) {
    struct Runner final : Scenario {
        ~Runner() override { this->TearDown(); }
        void TestBody() override {}
        int played = 0;
    };
    static std::unique_ptr<Runner> runner;
    if (!runner) {
        runner = std::make_unique<Runner>();
        runner->Start(input);
    }
    runner->Play(input);
    if (++runner->played >= InputsPerFixture()) {
        runner.reset();
    }
}

}  // namespace oxel::test
