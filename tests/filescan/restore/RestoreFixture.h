// The module with a restore engine that keeps the versions which a test gives it.
#pragma once

#include <string>
#include <vector>

#include "platform/abi/engines/KrbEngine.h"
#include "standin/portable/Text.h"
#include "support/ScanFixture.h"

namespace oxel::test {

/// Restores are switched on, and the action manager decides to clean.
class RestoreFixture : public ScanFixture {
protected:
    /// Only named to the module: the engine says that it kept the infected program there.
    static constexpr WStringView INFECTED_COPY = TEXT("C:\\backup\\A1.bak");

    RestoreFixture() {
        Config().Set(OXEL_CFG_KRB_ENABLE, true);
        Config().Set(OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_KRB_CLEAN, true);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_KRB_CLEAN, true);
        ActionManager().Decide(ActionCode::Clean);
        Engine().On<KoraBackupFileRequest, KoraBackupFileReply>(0x20F00501, [](auto&, auto& reply) {
            SetFieldText(reply.backupPath, INFECTED_COPY);
            return OXEL_SUCCESS;
        });
        RestoreEngine().On<KrbRestoreRequest, std::uint32_t>(0x23600001, [this](auto& request, auto& restart) {
            restart = m_needsRestart;
            return Restore(request);
        });
    }

    ScriptedSibling& RestoreEngine() { return Script(ID_INTERFACE_KRB_ENGINE); }
    SeenAction Action(std::size_t index) { return ActionManager().Actions().At(index); }

    /// They are offered in this order.
    void KeepVersions(const std::vector<std::string>& contents) {
        m_versions.clear();
        for (const std::string& content : contents) {
            const WString number = portable::ToUtf16(std::to_string(m_versions.size()));
            m_versions.push_back(MakeFile(Root() + TEXT("versions\\") + number, content));
        }
    }

    const WString m_program = Root() + TEXT("a.exe");
    std::vector<WString> m_versions;
    std::vector<std::uint32_t> m_verdicts;
    bool m_needsRestart = false;

private:
    Status Restore(const KrbRestoreRequest& request) {
        for (const WString& version : m_versions) {
            KrbVerdict verdict{99};
            const bool goOn = request.callback(0, version.c_str(), request.userData, &verdict);
            m_verdicts.push_back(ToUnderlying(verdict));
            if (verdict == KrbVerdict{1}) {
                EXPECT_FALSE(goOn);
                MakeFile(request.path, ContentOf(version));
                return OXEL_SUCCESS;
            }
            if (!goOn) {
                break;
            }
        }
        return Status{0xE0360003};
    }
};

}  // namespace oxel::test
