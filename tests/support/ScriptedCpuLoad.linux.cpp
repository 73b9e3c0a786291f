#include "support/ScriptedCpuLoad.h"

#include "standin/windows/CpuLoad.h"

namespace oxel::test {

struct ScriptedCpuLoad::Script {
    Script(unsigned otherProcesses, unsigned thisProcess) : load(otherProcesses, thisProcess) {}

    standin::ScopedCpuLoad load;
};

ScriptedCpuLoad::ScriptedCpuLoad(unsigned otherProcesses, unsigned thisProcess)
    : m_script(std::make_unique<Script>(otherProcesses, thisProcess)) {}

ScriptedCpuLoad::~ScriptedCpuLoad() = default;

void ScriptedCpuLoad::Change(unsigned otherProcesses, unsigned thisProcess) {
    m_script->load.Change(otherProcesses, thisProcess);
}

}  // namespace oxel::test
