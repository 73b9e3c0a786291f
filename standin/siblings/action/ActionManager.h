// The action manager: decides on the one action that the user chose, carries it out and tells the listener.
// It keeps no exception lists and forwards no feedback.
#pragma once

#include <filesystem>

#include "platform/abi/detection/ActionManager.h"
#include "standin/siblings/ScanListener.h"
#include "standin/siblings/Sibling.h"
#include "standin/siblings/engine/InfectedFiles.h"

namespace oxel::standin {

class ActionManager final : public Sibling {
public:
    /// The action is LogOnly, Quarantine or Delete. Whatever the module suggests, no other is ever taken.
    ActionManager(ActionCode action, std::filesystem::path quarantineFolder, const InfectedFiles& infected,
                  ScanListener& listener)
        : m_action(action),
          m_quarantineFolder(std::move(quarantineFolder)),
          m_infected(infected),
          m_listener(listener) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    void DoAction(KoraScanParameter& record) const;
    /// The module has already done all that can be done to a boot record.
    void ReportBootRecord(const KoraScanParameter& record) const;
    [[nodiscard]] std::error_code Dispose(const KoraScanParameter& record, WStringView detection) const;

    const ActionCode m_action;
    const std::filesystem::path m_quarantineFolder;
    const InfectedFiles& m_infected;
    ScanListener& m_listener;
};

}  // namespace oxel::standin
