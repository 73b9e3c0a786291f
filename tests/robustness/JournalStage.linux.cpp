/*
 * Builds a stage that lands one signed file at the root of drive C and queues its detection just
 * before it hands over the task.
 */
#include "Scenario.h"
#include "support/handlers/CobraFixture.h"

namespace oxel::test {
namespace {

struct Cobra : StageOn<CobraFixture> {
    Cobra() {
        Land(TEXT("C:\\rare.exe"), T);
        m_census[TEXT("c:\\rare.exe")] = {.rating = -1};
        SignEverything(TEXT("Acme"));
    }

    ScanTask Request() override {
        QueueDetection(T);
        return Task();
    }
};

}  // namespace

std::unique_ptr<Stage> MakeJournalStage() {
    return std::make_unique<Cobra>();
}

}  // namespace oxel::test
