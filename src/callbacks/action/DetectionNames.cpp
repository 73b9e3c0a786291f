#include "callbacks/action/DetectionNames.h"

#include <algorithm>
#include <span>

#include "platform/Log.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr WStringView FileInfectorPrefixes[] = {
    TEXT("PE_"),          TEXT("PE64_"),        TEXT("PTCH_"),        TEXT("PTCH64_"),
    TEXT("Virus.Win32."), TEXT("Virus.Win64."), TEXT("Patch.Win32."), TEXT("Patch.Win64."),
};

constexpr WStringView DetectionNamePrefixSet[] = {
    TEXT("HT_"),       TEXT("HO_"),      TEXT("H2_"),   TEXT("Mal_"),  TEXT("Cryp_"),
    TEXT("Possible_"), TEXT("TROJ_GEN"), TEXT("HEUR_"), TEXT("EXPL_"), TEXT("JS_"),
    TEXT("W2KM_"),     TEXT("PAK_"),     TEXT("Mal."),  TEXT("Cryp."), TEXT("Possible."),
};

constexpr WStringView DetectionNameSuffixSet[] = {
    TEXT(".TOMA"), TEXT(".TOMB"), TEXT(".TOMC"), TEXT(".RDXN"), TEXT(".GEN"),
};

constexpr WStringView UvpSuffixSet[] = {TEXT(".UVP")};

bool BeginsWithAny(WStringView name, std::span<const WStringView> prefixes) {
    return std::ranges::any_of(prefixes, [name](WStringView prefix) { return StartsWithNoCase(name, prefix); });
}

bool EndsWithAny(WStringView name, std::span<const WStringView> suffixes) {
    return std::ranges::any_of(suffixes, [name](WStringView suffix) {
        return name.size() >= suffix.size() && EqualsNoCase(name.substr(name.size() - suffix.size()), suffix);
    });
}

/// Unlike the other tables, this one minds the case.
bool LastPartBeginsWithAny(WStringView name, std::span<const WStringView> parts) {
    const std::size_t dot = name.rfind(TEXT('.'));
    return dot != WStringView::npos &&
           std::ranges::any_of(parts, [last = name.substr(dot)](WStringView part) { return last.starts_with(part); });
}

}  // namespace

Flags<ActionOption> HasFileInfectorPrefix(WStringView name) {
    Flags<ActionOption> options = ALL_ACTION_OPTIONS;
    if (BeginsWithAny(name, FileInfectorPrefixes)) {
        LOG_TRACE << "Virus name, " << name
                  << " , have prefix: PE_, PE64_, PTCH_, PTCH64_, Virus.Win32., Virus.Win64., Patch.Win32. or "
                     "Patch.Win64. Skip GCL checking.";
        options.Clear(ActionOption::CheckGcl);
    }
    return options;
}

bool MatchGfrTable(WStringView name) {
    return BeginsWithAny(name, DetectionNamePrefixSet) || EndsWithAny(name, DetectionNameSuffixSet) ||
           LastPartBeginsWithAny(name, UvpSuffixSet);
}

}  // namespace oxel
