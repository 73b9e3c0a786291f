/*
 * Looks up the progress record in a report's data and reads its fields into a ScanProgress, or
 * gives nothing when the record is null.
 */
#include "standin/siblings/ProgressReader.h"

#include <cstdint>

#include "platform/OXEL_DataHandleWrapper.h"

namespace oxel::standin {

std::optional<ScanProgress> ReadScanProgress(const DataHandle& root) {
    const OXEL_DataHandleWrapper record = OXEL_DataHandleWrapper(root).DataOrNull(MSG_ID_SCAN_PROGRESS);
    if (record.IsNull()) {
        return std::nullopt;
    }
    // The template arguments fix the width at which a field is read, such as 16 bits for the
    // progress and 64 for the object count. The scan state is cast from a 32-bit number without a
    // range check, so it can hold a value that no enumerator names.
    return ScanProgress{
        .progress = record.BlobOr<std::uint16_t>(PROGRESS_FIELD_PROGRESS),
        .previousProgress = record.BlobOr<std::uint16_t>(PROGRESS_FIELD_PREVIOUS_PROGRESS),
        .scannedCount = record.UInt32Or(PROGRESS_FIELD_SCANNED_COUNT),
        .addedCount = record.UInt32Or(PROGRESS_FIELD_ADDED_COUNT),
        .currentObject = WString(record.WStringOrEmpty(PROGRESS_FIELD_CURRENT_OBJECT)),
        .scanState = static_cast<ScanState>(record.UInt32Or(PROGRESS_FIELD_SCAN_STATE)),
        .countedFiles = record.BlobOr<std::uint64_t>(PROGRESS_FIELD_COUNTED_FILES),
        .countStep = record.BlobOr<std::uint64_t>(PROGRESS_FIELD_COUNT_STEP),
        .objectCount = record.BlobOr<std::uint64_t>(PROGRESS_FIELD_OBJECT_COUNT),
        .upperBound = record.BlobOr<std::uint16_t>(PROGRESS_FIELD_UPPER_BOUND),
        .returnCode = static_cast<Status>(record.Int32Or(PROGRESS_FIELD_RETURN_CODE)),
    };
}

}  // namespace oxel::standin
