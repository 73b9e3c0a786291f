#include "callbacks/action/ActionSelection.h"

#include <tuple>

#include "callbacks/action/ActionRequest.h"
#include "callbacks/action/ContextSettings.h"
#include "callbacks/action/DetectionNames.h"
#include "callbacks/record/Enrichment.h"
#include "platform/FixedText.h"
#include "platform/ScopeExit.h"
#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

using enum SuggestionType;

WString NameOf(const KoraSuggestedAction& entry) {
    WString name;
    std::ignore = MultiByteToWide(entry.detectionName, name, CP_UTF8);
    return name;
}

/// Asks what the action manager would do about one of the engine's detections, on a copy of the record.
ActionCode PrepareGenericAction(const EngineCall& call, const KoraScanParameter& record,
                                const KoraSuggestedAction& entry) {
    // The copy borrows the record's message and process chain, and releases only what it gains itself.
    KoraScanParameter copy = record;
    const ScopeExit releaseCopy([&] {
        if (IsNullDataHandle(record.message)) {
            DestroyRecordMessage(copy);
        }
        if (record.processChain == nullptr) {
            FreeKoraScanParameter(copy);
        }
    });

    const DetectionProperties properties = GetMoltLevel(call, NameOf(entry).c_str());
    GetVirusTypeName(copy, properties.detectionName, properties.typeName);
    GetSystemCleanName(call, copy, properties.minorTypes);
    SetDetectionSource(call, copy);
    copy.result.callbackId = KoraCallbackId::Scan;

    const Flags<ActionOption> options = HasFileInfectorPrefix(FieldText(copy.threat.wszName));
    std::ignore = RequestAction(call.data, copy, options, ActionParameter::None);
    return copy.result.nSuggestedAction;
}

bool ChecksWhiteList(SuggestionType type) {
    return (type == UserDefinedCdf && g_cSCMGSystemConfig.cdfDetectionChecksWhitelist) ||
           (type == UserDefinedUdf && g_cSCMGSystemConfig.udfDetectionChecksWhitelist);
}

void ResolveEntryAction(const EngineCall& call, const KoraScanParameter& record, KoraSuggestedAction& entry) {
    if (entry.type == Engine) {
        entry.action = PrepareGenericAction(call, record, entry);
    } else if (ChecksWhiteList(entry.type) &&
               QueryModuleFlag(call.data, record.resource.pwszLocation, ActionQueryKind::Exception)) {
        entry.action = ActionCode::SilentPass;
    }
}

bool LetsPass(ActionCode action) {
    return action == ActionCode::Pass || action == ActionCode::SilentPass || action == ActionCode::Deduplicate;
}

/// A UDF detection beats all; an engine detection beats a CDF detection unless it lets the file pass.
bool Outranks(const KoraSuggestedAction& entry, const Selection& chosen) {
    switch (entry.type) {
        case Engine:
            return chosen.type == UserDefinedCdf && !LetsPass(entry.action);
        case UserDefinedCdf:
            return chosen.type == Engine && LetsPass(chosen.action);
        case UserDefinedUdf:
            return true;
    }
    return false;
}

/// The administrator's action for user-defined detections holds even over the white list.
ActionCode ConfiguredAction(const EngineCall& call, const KoraSuggestedAction& entry) {
    const ConfigKey key = entry.type == UserDefinedCdf ? OXEL_CFG_CDF_ACTION : OXEL_CFG_UDF_ACTION;
    const ActionCode configured{QueryConfigInt32(call, key).value_or(ToUnderlying(ActionCode::DenyAccess))};
    return configured != ActionCode::Unset ? configured : entry.action;
}

Selection Select(const EngineCall& call, const KoraSuggestedAction& entry) {
    Selection selection{entry.type, NameOf(entry), entry.defListSha1 != nullptr ? *entry.defListSha1 : Sha1Digest{},
                        entry.action};
    if (selection.IsUserDefined()) {
        selection.action = ConfiguredAction(call, entry);
    }
    return selection;
}

}  // namespace

WStringView Selection::TypeName() const {
    if (!IsUserDefined()) {
        return {};
    }
    return type == UserDefinedCdf ? TYPE_NAME_USER_DEFINED_CDF : TYPE_NAME_USER_DEFINED_UDF;
}

std::optional<Selection> SelectActionFromList(const EngineCall& call, const KoraScanParameter& record) {
    std::optional<Selection> chosen;
    for (KoraSuggestedAction* entry = call.block.suggestedActions; entry != nullptr; entry = entry->next) {
        ResolveEntryAction(call, record, *entry);
        if (chosen && chosen->type == UserDefinedUdf) {
            break;
        }
        if (!chosen || Outranks(*entry, *chosen)) {
            chosen = Select(call, *entry);
        }
    }
    return chosen;
}

}  // namespace oxel
