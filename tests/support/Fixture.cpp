#include "support/Fixture.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <span>

#include "filescan/pedif/PeDifThrottle.h"
#include "plugin/FreshLife.h"
#include "standin/kit/AccessControl.h"
#include "standin/kit/Etw.h"
#include "standin/kit/Installation.h"
#include "standin/kit/MessageBuffer.h"
#include "standin/kit/Metrics.h"

namespace oxel::test {

Fixture::Fixture() : m_messagesAtStart(standin::LiveMessageCount()) {
    // Each test stands for a process of its own: nothing that an earlier test of the program left in the module, or
    // set in it by hand, reaches it.
    StartFreshLife();
    PeDifThrottle::Instance().Reset();
    standin::ResetMetrics();
    standin::EnableTracing(false);
    standin::SetInstallation({});
    standin::SetImpersonationResults(OXEL_SUCCESS, OXEL_SUCCESS);
    m_organizer.Register(ID_INTERFACE_CONFIG_MANAGER, m_config);
    {
        // The framework's first report on a thread, of a failure or a skip, starts what it keeps for the thread: on
        // Windows a thread that waits for this one to end.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, nullptr);
    }
    m_handles.emplace();
}

Fixture::~Fixture() {
    // Settings, scripts and recordings may hold messages by right.
    m_scripts.clear();
    m_config.Clear();

    EXPECT_EQ(m_organizer.OutstandingHandles(), 0) << "An interface was not released.";
    EXPECT_LE(standin::LiveMessageCount(), m_messagesAtStart) << "A message was not destroyed.";
    EXPECT_EQ(standin::ImpersonatingThreadCount(), 0) << "A thread still impersonates a requester.";
    const std::ptrdiff_t handlesLeft = m_handles->LeftOpen() - m_handlesLeftByDesign;
    EXPECT_GE(handlesLeft, 0) << "More Windows handles were closed than were opened.";
    EXPECT_LE(handlesLeft, m_handlesOfGivenUpThreads)
        << "A Windows handle was left open." << m_handles->DescribeOpened();
    if (HasFailure()) {
        PrintLastLogLines();
    }
}

ScriptedSibling& Fixture::Script(InterfaceId id) {
    for (auto& [scriptedId, sibling] : m_scripts) {
        if (scriptedId == id) {
            return sibling;
        }
    }
    auto& [scriptedId, sibling] = m_scripts.emplace_back();
    scriptedId = id;
    m_organizer.Register(id, sibling);
    return sibling;
}

void Fixture::ExitTheProcess(int status) {
    m_system.reset();
    m_folder.reset();
    std::_Exit(status);
}

void Fixture::PrintLastLogLines() const {
    constexpr std::size_t LINES_SHOWN = 30;
    const std::vector<standin::LogLine> lines = m_log.Lines();
    for (const standin::LogLine& line : std::span(lines).last(std::min(lines.size(), LINES_SHOWN))) {
        std::cout << "  log " << line.level << ' ' << line.file << ':' << line.line << ": " << line.text << '\n';
    }
}

}  // namespace oxel::test
