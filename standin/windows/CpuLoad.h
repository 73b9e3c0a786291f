// Lets a test dictate how busy the machine looks.
#pragma once

namespace oxel::standin {

/// While it lives, each `GetSystemTimes` finds that one more second has been spent with this load, and
/// `GetProcessTimes` agrees. Both are percentages of the whole machine, and together at most 100.
class ScopedCpuLoad {
public:
    ScopedCpuLoad(unsigned otherProcesses, unsigned thisProcess);
    ScopedCpuLoad(const ScopedCpuLoad&) = delete;
    ScopedCpuLoad& operator=(const ScopedCpuLoad&) = delete;
    ~ScopedCpuLoad();

    void Change(unsigned otherProcesses, unsigned thisProcess);
};

}  // namespace oxel::standin
