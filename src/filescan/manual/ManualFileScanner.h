// Scans the files that one manual scan has chosen, one at a time, on whichever thread asks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "filescan/Requester.h"
#include "filescan/manual/DrivePreparation.h"
#include "filescan/road/FileScan.h"
#include "platform/WString.h"
#include "platform/abi/services/Lfa.h"

namespace oxel {

/// A file, or an alternate data stream, that the walk has chosen to scan.
struct FileItem {
    WString path;
    JobType scanKind = JobType::Path;
    DWORD attributes = 0;
    bool inSnaregateFolder = false;
};

/// Memory that the engine may read a file into, unless the file is in it already.
struct ScanBuffer {
    std::span<std::uint8_t> bytes;
    bool holdsFile = false;
};

/// Does not change once it is made, so the workers of a pool share it. It reads the task's message only then.
class ManualFileScanner {
public:
    ManualFileScanner(ParamStartScan& param, FileScanCallbacks& callbacks, const DrivePreparation& drive);

    /// Scans the file, acts on the verdict and reports the file to the scan's progress.
    Status ManualKoraScanFile(const FileItem& file, KoraContext context, ScanBuffer buffer) const;

    /// How the file is opened.
    [[nodiscard]] Flags<LfaMode> LfaModeFor(const FileItem& file) const;

    /// Acts, while it lives, as the one who can open the file.
    [[nodiscard]] RequesterScope ActAsReaderOf(const FileItem& file, const char* revertFailure) const;

    [[nodiscard]] ParamStartScan& Param() const { return m_param; }

private:
    void PrepareScan(FileScan& scan, const FileItem& file, KoraContext context, ScanBuffer buffer) const;
    [[nodiscard]] std::optional<Requester> ReaderOf(const FileItem& file) const;

    ParamStartScan& m_param;
    FileScanCallbacks& m_callbacks;
    const Flags<LfaMode> m_lfaMode;
    const std::optional<Requester> m_caller;
    const DrivePreparation m_drive;
};

/// The progress notice of a file of a manual scan, whether it was scanned or found in a cache.
[[nodiscard]] ScanProgressEvent ManualProgressEvent(const ParamStartScan& param, const FileItem& file);

}  // namespace oxel
