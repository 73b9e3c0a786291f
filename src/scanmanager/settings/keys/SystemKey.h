// One row of the table of system-wide keys: how the key is loaded, whether a change applies, and what is logged.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "scanmanager/settings/SystemConfig.h"
#include "scanmanager/settings/keys/SettingRule.h"

namespace oxel {

/// The state of one walk over the table.
struct SystemPass {
    const SettingsTargets& targets;
    RescanListRestorer restoreRescanList{};
    bool archiveLimitsChanged = false;
};

using SystemRule = SettingRule<SystemPass>;

/// A log line about a key. The text may hold {key}, {value}, {Enable/Disable}, {status} and {decimal status}.
struct KeyLogLine {
    std::string text;
    LogLevel level = LogLevel::Trace;
};

enum class LoadPhase {
    Load,
    PostLoad,  ///< For the switches that the file scan handler keeps; they are passed over while there is no handler.
};

/// A key is read once, at start-up, unless its row says `Reloads`. Its log lines come before its rule runs.
struct SystemKey {
    SystemKey(ConfigKey id, SystemRule rule, LoadPhase loadPhase = LoadPhase::Load)
        : key(id), phase(loadPhase), onLoad(std::move(rule)) {}

    SystemKey&& Loaded(KeyLogLine line) &&;
    SystemKey&& Missing(KeyLogLine line) &&;
    SystemKey&& Reloads(std::optional<KeyLogLine> line = {}) &&;
    /// For a key whose change is read as another type, or has other effects, than its load.
    SystemKey&& ReloadsWith(SystemRule rule, std::optional<KeyLogLine> line = {}) &&;

    void ApplyLoaded(SystemPass& pass, SettingAnswer& answer) const;
    void ApplyChange(SystemPass& pass, const CConfigBatchCommands& batch) const;

    ConfigKey key;
    LoadPhase phase;
    SystemRule onLoad;
    std::optional<SystemRule> onChange;
    std::vector<KeyLogLine> loadedLines;
    std::vector<KeyLogLine> missingLines;
    std::optional<KeyLogLine> changedLine;
};

/// The table, in the order in which its rows are applied.
std::span<const SystemKey> SystemKeys();

}  // namespace oxel
