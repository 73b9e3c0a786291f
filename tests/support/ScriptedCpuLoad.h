// Lets a test dictate how busy the machine looks to the module, while the clock runs as it does.
#pragma once

#include <memory>

namespace oxel::test {

/// While it lives, each of the module's `GetSystemTimes` finds that one more second of all processors has been spent
/// with this load, and its `GetProcessTimes` of its own process agrees. Both are percentages of the whole machine,
/// together at most 100. Over the Linux stand-in that is the stand-in's own script; on Windows the module's imports
/// of the two calls are redirected. One at a time.
class ScriptedCpuLoad {
public:
    ScriptedCpuLoad(unsigned otherProcesses, unsigned thisProcess);
    ScriptedCpuLoad(const ScriptedCpuLoad&) = delete;
    ScriptedCpuLoad& operator=(const ScriptedCpuLoad&) = delete;
    ~ScriptedCpuLoad();

    void Change(unsigned otherProcesses, unsigned thisProcess);

private:
    struct Script;  ///< What each system holds while the load is scripted.
    std::unique_ptr<Script> m_script;
};

}  // namespace oxel::test
