#include "scanmanager/settings/keys/SystemKey.h"

#include <string_view>
#include <type_traits>

namespace oxel {
namespace {

/// A `KeyLogLine` with what fills it in.
struct FilledLine {
    std::string_view text;
    ConfigKey key;
    const SettingAnswer& answer;
};

void AppendField(LogStream& log, std::string_view field, const FilledLine& line) {
    if (field == "key") {
        log << ConfigKeyName(line.key);
    } else if (field == "status") {
        log << line.answer.status;
    } else if (field == "decimal status") {
        log << Decimal(static_cast<int32_t>(line.answer.status));
    } else if (field == "Enable/Disable") {
        log << (std::get<bool>(line.answer.value) ? "Enable" : "Disable");
    } else {
        const auto appendValue = [&]<class T>(const T& value) {
            if constexpr (!std::is_same_v<T, SettingMessage>) {
                log << value;
            }
        };
        std::visit(appendValue, line.answer.value);
    }
}

void operator<<(LogStream&& log, const FilledLine& line) {
    std::string_view rest = line.text;
    for (size_t open = rest.find('{'); open != std::string_view::npos; open = rest.find('{')) {
        const size_t close = rest.find('}');
        log << rest.substr(0, open);
        AppendField(log, rest.substr(open + 1, close - open - 1), line);
        rest.remove_prefix(close + 1);
    }
    log << rest;
}

void Log(const KeyLogLine& line, ConfigKey key, const SettingAnswer& answer) {
    LOG_AT(line.level) << FilledLine{line.text, key, answer};
}

bool LacksItsHandler(const SystemKey& row, const SystemPass& pass) {
    return row.phase == LoadPhase::PostLoad && pass.targets.fileScanHandler == nullptr;
}

}  // namespace

SystemKey&& SystemKey::Loaded(KeyLogLine line) && {
    loadedLines.push_back(std::move(line));
    return std::move(*this);
}

SystemKey&& SystemKey::Missing(KeyLogLine line) && {
    missingLines.push_back(std::move(line));
    return std::move(*this);
}

SystemKey&& SystemKey::Reloads(std::optional<KeyLogLine> line) && {
    return std::move(*this).ReloadsWith(onLoad, std::move(line));
}

SystemKey&& SystemKey::ReloadsWith(SystemRule rule, std::optional<KeyLogLine> line) && {
    onChange = std::move(rule);
    changedLine = std::move(line);
    return std::move(*this);
}

void SystemKey::ApplyLoaded(SystemPass& pass, SettingAnswer& answer) const {
    if (LacksItsHandler(*this, pass)) {
        return;
    }
    for (const KeyLogLine& line : answer.Delivered() ? loadedLines : missingLines) {
        Log(line, key, answer);
    }
    if (answer.Delivered()) {
        onLoad.apply(pass, answer.value);
    }
}

void SystemKey::ApplyChange(SystemPass& pass, const CConfigBatchCommands& batch) const {
    if (!onChange || LacksItsHandler(*this, pass)) {
        return;
    }
    SettingAnswer answer(onChange->placeholder);
    answer.Read(batch, key);
    if (!answer.Delivered()) {
        return;
    }
    if (changedLine) {
        Log(*changedLine, key, answer);
    }
    onChange->apply(pass, answer.value);
}

}  // namespace oxel
