// One request of each kind, each with a threat planted in its way.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "support/ScanFixture.h"

namespace oxel::test {

/// The siblings, files and settings for one life of the module. Like any fixture it checks for leaks when it ends.
class Stage {
public:
    virtual ~Stage() = default;

    virtual ScanFixture& World() = 0;
    /// Called once the module has started.
    virtual ScanTask Request() = 0;
};

/// A fixture as a stage, made outside any test.
template <typename Base>
class StageOn : public Base, public Stage {
    ScanFixture& World() override { return *this; }
    void TestBody() override {}
};

struct Scenario {
    const char* name;
    std::unique_ptr<Stage> (*makeStage)();
    SiblingCall examination;  ///< The call that puts an object before its engine.
    std::size_t objects = 1;

    /// The request may succeed unscanned for want of these: docs/surprises.md says so.
    std::vector<InterfaceId> mayBeAbsent{};
    std::vector<SiblingCall> mayFail{};
    /// What the stage needs that only the Linux stand-in of Windows gives, or null.
    const char* needsStandin = nullptr;

    friend void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }
};

std::vector<Scenario> AllScenarios();

}  // namespace oxel::test
