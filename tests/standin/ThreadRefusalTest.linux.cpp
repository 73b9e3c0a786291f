// The host's refusal of threads that the tests of a pool that cannot start rely on.
#include "support/ThreadRefusal.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <system_error>
#include <thread>
#include <tuple>

namespace oxel::test {
namespace {

bool StartsAThread() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

auto StateOfThisThread() {
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
    getresuid(&real, &effective, &saved);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    syscall(SYS_capget, &header, data);
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    return std::tuple(real, effective, saved, data[0].effective, data[1].effective, data[0].permitted,
                      data[1].permitted, limit.rlim_cur, limit.rlim_max);
}

TEST(ThreadRefusal, RefusesTheThreadsOfItsThreadAloneAndLeavesNothingChanged) {
    std::promise<void> asked;
    std::promise<bool> answered;
    std::thread other([&] {
        asked.get_future().wait();
        answered.set_value(StartsAThread());
    });
    const auto before = StateOfThisThread();
    {
        const ThreadRefusal refusal;
        if (!refusal) {
            asked.set_value();
            other.join();
            GTEST_SKIP() << "Only a thread of the host's root can be refused threads.";
        }
        EXPECT_FALSE(StartsAThread());
        asked.set_value();
        EXPECT_TRUE(answered.get_future().get()) << "Another thread still starts threads.";
    }
    other.join();
    EXPECT_EQ(StateOfThisThread(), before);
    EXPECT_TRUE(StartsAThread());
}

}  // namespace
}  // namespace oxel::test
