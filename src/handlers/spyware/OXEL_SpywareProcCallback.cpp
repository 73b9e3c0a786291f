#include "handlers/spyware/OXEL_SpywareProcCallback.h"

#include <algorithm>
#include <iterator>

#include "callbacks/CallbackGuard.h"
#include "callbacks/report/ScanNotices.h"
#include "handlers/common/ScanTracking.h"
#include "handlers/spyware/PeloScanners.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

/// The share of the whole scan that one of the engine's stages makes up, in percent.
struct Stage {
    std::uint64_t base;
    std::uint64_t span;
};

constexpr Stage STAGES[] = {{0, 0}, {0, 10}, {10, 10}, {20, 50}, {70, 10}, {80, 10}, {90, 0}};
constexpr std::uint64_t ALMOST_DONE = 99;

std::uint64_t ScanPercentage(std::size_t stage, std::uint32_t stagePercent) {
    return stage < std::size(STAGES)
               ? std::min(STAGES[stage].base + STAGES[stage].span * stagePercent / 100, ALMOST_DONE)
               : ALMOST_DONE;
}

void OnProgress(const ParamStartScan& param, PeloScanner scanner, std::uint32_t percent) {
    const ScanControl& control = *param.control;
    const auto overall = static_cast<std::uint16_t>(
        param.progressBase + param.progressSpan * ScanPercentage(param.progressStep, percent) / 100);
    if (!control.progress || overall <= control.progress->PreviousProgress()) {
        return;
    }
    const auto increment = static_cast<std::uint16_t>(std::max(overall - ProgressOf(control), 0));
    ScanManager::ReportScanProgress(control, {.currentObject = DescribeScanner(scanner).itemTypeName,
                                              .uProgressIncrement = increment,
                                              .uProgressUpperBound = param.item->progressUpperBound,
                                              .task = control.task,
                                              .uiScanState = ScanState::Spyware});
}

void LogItem(const char* title, const PeloScanItem& item) {
    const auto line = [](const char* name, const auto& value) { LOG_TRACE << "  " << name << ": " << value; };
    LOG_TRACE << title;
    line("Size", item.Size);
    line("Id", item.Id);
    line("CompanyName", item.CompanyName);
    line("Root", item.Root);
    line("Name", item.Name);
    line("Location", item.Location);
    line("Value", item.Value);
    line("Data", item.Data);
    line("OptionalData", item.OptionalData);
    line("ScannerId", item.ScannerId);
    line("Options", item.Options);
    line("SubType", item.SubType);
    line("DbOptions", item.DbOptions);
    line("ThreadId", item.ThreadId);
    line("EventId", item.EventId);
    line("OptionalLongData", item.OptionalLongData);
    line("Clean", item.Clean != 0);
    line("ResultStatus", item.ResultStatus);
}

/// A detection record will point at the copy's location, which must therefore be terminated.
PeloScanItem KeptCopy(PeloScanItem item) {
    *std::rbegin(item.Location) = WCHAR{};
    return item;
}

void OnItemFound(PeloCallbackContext& context, const PeloScanItem& item) {
    LogItem("### Item found ###", item);
    context.items[WString(FieldText(item.CompanyName))].push_back(KeptCopy(item));
    CountDetection(*context.param.control);
}

void OnItemCleaned(PeloCallbackContext& context, const PeloScanItem& item) {
    LogItem("### Item cleaned ###", item);
    const PeloScanItem cleaned = KeptCopy(item);
    std::vector<PeloScanItem>& items = context.items[WString(FieldText(item.CompanyName))];
    const auto found = std::ranges::find_if(items, [&](const PeloScanItem& kept) {
        return kept.ResultStatus == Status{} && FieldText(kept.Location) == FieldText(cleaned.Location) &&
               FieldText(kept.Name) == FieldText(cleaned.Name);
    });
    if (found != items.end()) {
        *found = cleaned;
    }
}

void OnBackupMade(PeloCallbackContext& context, const PeloBackupItem& backup) {
    if (backup.companyName != nullptr && backup.backupFile != nullptr) {
        LOG_TRACE << "  CompanyName: " << backup.companyName;
        LOG_TRACE << "  BackupFile: " << backup.backupFile;
        context.backups[backup.companyName] = backup.backupFile;
    }
}

void OnItemEvent(PeloCallbackContext& context, PeloEvent event, const void* item) {
    switch (event) {
        case PeloEvent::ItemFound:
            return OnItemFound(context, *static_cast<const PeloScanItem*>(item));
        case PeloEvent::ItemCleaned:
            return OnItemCleaned(context, *static_cast<const PeloScanItem*>(item));
        case PeloEvent::BackupMade:
            return OnBackupMade(context, *static_cast<const PeloBackupItem*>(item));
        case PeloEvent::ScanComplete:
            LOG_TRACE << "Spyware Scan Complete";
            return;
        default:
            return;
    }
}

}  // namespace

std::int32_t OXEL_SpywareProcCallback::Callback(PeloEvent event, PeloScanner scanner, std::uint32_t percent, void* item,
                                                PeloCallbackContext* context) {
    if (context == nullptr || context->handler == nullptr) {
        return 0;
    }
    return GuardCallback("OXEL_SpywareProcCallback::Callback", 0, [&] {
        if (event == PeloEvent::NextStage) {
            ++context->param.progressStep;
        } else if (event == PeloEvent::Progress) {
            OnProgress(context->param, scanner, percent);
        } else if (item != nullptr) {
            OnItemEvent(*context, event, item);
        }
        return 0;
    });
}

}  // namespace oxel
