/*
 * Answers whether a manual scan passes over an item, a folder or a file. The checks share the
 * option's exclusion lists, and folders are tested apart from files and extensions, so that a walk
 * can drop a folder once and need not repeat the test for its files. Paths are compared without
 * the long-path prefix; functions that take a raw path strip it themselves. A skip ends at the
 * first check that hits, so it is counted under one metric.
 */
#include "filescan/manual/ManualExclusions.h"

#include <atomic>
#include <iterator>

#include "filescan/PlainPath.h"
#include "filescan/road/FileScan.h"
#include "platform/Log.h"

namespace oxel {
namespace {

bool HitsFolders(const ScanOption& option, WStringView path, MetricsTimer& timer) {
    if (!option.exclusions.HasFolderOf(path)) {
        return false;
    }
    LOG_TRACE << path << " hit manual scan folder exclusion.";
    timer.Count(Metric::ManualScanSkipFolderExclusion);
    return true;
}

// The file list goes first: a file that is on it and also has an excluded extension counts as a
// file exclusion only.
bool HitsFilesOrExtensions(const ScanOption& option, WStringView path, MetricsTimer& timer) {
    if (option.exclusions.HasFile(path)) {
        LOG_TRACE << path << " hit manual scan file exclusion.";
        timer.Count(Metric::ManualScanSkipFileExclusion);
        return true;
    }
    if (option.exclusions.HasExtensionOf(path)) {
        LOG_TRACE << path << " hit manual scan extension exclusion.";
        timer.Count(Metric::ManualScanSkipExtensionExclusion);
        return true;
    }
    return false;
}

}  // namespace

bool IsItemExcluded(const ScanOption& option, const ScanData& item, const WString& path, MetricsTimer& timer) {
    const PlainPath plain(path.c_str());
    // A file item is tried against the folders too, as it may lie in an excluded one.
    return HitsFolders(option, plain.View(), timer) ||
           (item.file.locatorKind == LocatorKind::File && HitsFilesOrExtensions(option, plain.View(), timer));
}

bool IsFolderExcluded(const ScanOption& option, const WString& folder, MetricsTimer& timer) {
    return HitsFolders(option, PlainPath(folder.c_str()).View(), timer);
}

bool MissesWildcard(const ScanData& item, const WCHAR* name, MetricsTimer& timer) {
    // Items of other types have no pattern to miss, so their files all go on.
    if (item.type != ScanType::File) {
        return false;
    }
    // A pattern that is empty, or that fills its field without an end, is ignored; the log says so for each file.
    const WStringView pattern = FieldText(item.file.wszWildCard);
    if (const std::size_t capacity = std::size(item.file.wszWildCard); pattern.empty() || pattern.size() == capacity) {
        LOG_WARNING << "wcsnlen(wszWildCard, " << capacity << ") return " << pattern.size()
                    << " which should stay in range(0, " << capacity << ")";
        return false;
    }
    if (WildcardMatch(pattern, name)) {
        return false;
    }
    timer.Count(Metric::ManualScanFileSkipOthers);
    return true;
}

bool IsFileExcluded(const ScanOption& option, ScanFlags requested, const EnumFileRecord& file, WStringView path,
                    MetricsTimer& timer) {
    // With a limit of 1000, a file of 999 bytes passes and one of 1000 is skipped. A nonzero high
    // half means at least 4 GiB, which is beyond what this 32-bit limit can express.
    const auto sizeLimit = static_cast<std::uint32_t>(option.maxFileScanSize);
    if (requested.Has(ScanFlag::AllowLargeFiles)) {
        // The flag lifts the size limit alone; the file and extension lists below still apply.
        LOG_TRACE << "Flag for large file is set";
    } else if (file.sizeHigh != 0 || file.sizeLow >= sizeLimit) {
        LOG_TRACE << "Manual:" << path << " file size exceed config setting:" << sizeLimit
                  << " Skip scanning this file!";
        timer.Count(Metric::ManualScanFileSkipOthers);
        return true;
    }
    return HitsFilesOrExtensions(option, path, timer);
}

bool IsSkippedByAttributes(const ParamStartScan& param, DWORD attributes, MetricsTimer& timer) {
    // The recall attributes are added only to the real-time fallback. A manual option is taken as
    // it stands, so it skips placeholders only if its own mask names such an attribute.
    const DWORD filter = param.scanOption != nullptr ? param.scanOption->skipAttributes
                                                     : ReadRealtimeScanOption()->skipAttributes | RECALL_ATTRIBUTES;
    if ((attributes & filter) == 0) {
        return false;
    }
    LOG_DETAIL << "skip scan due to file attribute, attribute = " << attributes << ", filter = " << filter;
    // Looks at the file's attributes, not at the filter: a placeholder skipped because of another
    // attribute is marked as well.
    if ((attributes & RECALL_ATTRIBUTES) != 0) {
        std::atomic_ref(param.item->status).store(OXEL_OFFLINE_FILE_SKIPPED);  // Pool workers share the item.
    }
    timer.Count(Metric::ManualScanFileSkipOthers);
    return true;
}

}  // namespace oxel
