#include <gmock/gmock.h>

#include "platform/abi/services/SystemInfo.h"
#include "standin/siblings/engine/ProcessMemory.h"
#include "standin/siblings/services/SystemInformation.h"
#include "standin/windows/Drives.h"
#include "support/ChildProcess.h"
#include "support/Fixture.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::test {
namespace {

using RealProcesses = Fixture;

TEST_F(RealProcesses, OnlyAProcessWithAPermitCanBeEnded) {
    const ChildProcess child;
    const ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child.Id()));
    EXPECT_EQ(WaitForSingleObject(process.Get(), 1), WAIT_TIMEOUT);
    EXPECT_TRUE(standin::IsRunning(child.Id()));
    EXPECT_TRUE(TerminateProcess(process.Get(), 0));
    EXPECT_EQ(WaitForSingleObject(process.Get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(standin::IsRunning(child.Id()));

    // Windows lets a process end itself, and this one would leave as if it had passed.
    OXEL_NEEDS_STANDIN("the termination permit");
    const ScopedHandle self(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, GetCurrentProcessId()));
    EXPECT_FALSE(TerminateProcess(self.Get(), 0));
    EXPECT_EQ(GetLastError(), 5u);
}

TEST_F(RealProcesses, SystemInformationListsThemAndNamesTheirImages) {
    if (HasStandin()) {
        standin::MapDrive(TEXT('Z'), "/");  // The echoing program lies outside the stand-in's drive C.
    }
    const ChildProcess first;
    const ChildProcess second;
    standin::SystemInformation sysInfo;

    SiProcessIdList probe;
    ASSERT_EQ(sysInfo.CallFunc(CMD_SI_QUERY_ALL_PROCID, nullptr, &probe), OXEL_SI_TOO_SMALL_BUFFER);
    const std::uint32_t room = probe.ulItemCount + 1000;  // others may start meanwhile
    std::vector<std::uint32_t> list(1 + room, room);
    ASSERT_EQ(sysInfo.CallFunc(CMD_SI_QUERY_ALL_PROCID, nullptr, list.data()), OXEL_SUCCESS);
    EXPECT_THAT(std::vector(&list[1], &list[1] + list.front()), testing::IsSupersetOf({first.Id(), second.Id()}));

    WCHAR path[MAX_PATH] = {};
    SiProcessDetails details;
    SiProcessRequest request{.processId = first.Id()};
    SiImagePathReply reply{path, MAX_PATH, &details};
    ASSERT_EQ(sysInfo.CallFunc(CMD_SI_QUERY_PROCESS_IMAGE_PATH, &request, &reply), OXEL_SUCCESS);
    if (HasStandin()) {
        EXPECT_EQ(standin::ToHostPath(path), std::filesystem::canonical("/bin/cat"));
    } else {
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(path), ChildProcess::EchoCommand().front()))
            << std::filesystem::path(path);
    }
    EXPECT_EQ(details.parentProcessId, GetCurrentProcessId());
    reply.capacity = 4;
    EXPECT_EQ(sysInfo.CallFunc(CMD_SI_QUERY_PROCESS_IMAGE_PATH, &request, &reply), OXEL_SI_TOO_SMALL_BUFFER);
}

TEST_F(RealProcesses, BlocksOfMemoryOverlapAtEveryBorderAndCanBeStopped) {
    const ChildProcess child;
    bool stop = false;
    standin::ProcessMemory memory(child.Id(), [&] { return stop; });

    std::uint64_t previousEnd = 0;
    int overlaps = 0;
    while (const std::optional<standin::Block> block = memory.Next()) {
        EXPECT_NE(block->address, previousEnd) << "A match across this border would be lost.";
        overlaps += block->address < previousEnd ? 1 : 0;
        previousEnd = block->address + block->bytes.size();
    }
    EXPECT_GT(overlaps, 0);
    EXPECT_EQ(memory.GetFault(), standin::Fault::None);

    memory.Rewind();
    EXPECT_TRUE(memory.Next());
    stop = true;
    EXPECT_FALSE(memory.Next());
    EXPECT_EQ(memory.GetFault(), standin::Fault::Stopped);
}

}  // namespace
}  // namespace oxel::test
