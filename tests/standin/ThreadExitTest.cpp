#include "standin/portable/ThreadExit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace oxel::portable {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

void NoteOne(void* ran) {
    static_cast<std::vector<int>*>(ran)->push_back(1);
}

void NoteTwo(void* ran) {
    static_cast<std::vector<int>*>(ran)->push_back(2);
}

TEST(ThreadExit, CleanupsRunOnceAsTheirThreadEndsTheLatestFirst) {
    std::vector<int> ran;  // the thread's own until it is joined
    std::thread thread([&ran] {
        EXPECT_TRUE(AtThreadExit(NoteOne, &ran));
        EXPECT_TRUE(AtThreadExit(NoteTwo, &ran));
        EXPECT_THAT(ran, IsEmpty());
    });
    thread.join();
    EXPECT_THAT(ran, ElementsAre(2, 1));
}

}  // namespace
}  // namespace oxel::portable
