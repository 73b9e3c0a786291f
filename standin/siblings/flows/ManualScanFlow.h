// The manual-scan flow: starts and stops the user's scans, and runs the rescans that the module asks for.
#pragma once

#include <span>
#include <string_view>

#include "platform/abi/module/ScanRequest.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

class ManualScanFlow final : public Sibling {
public:
    explicit ManualScanFlow(PluginInterfaceOrganizer& organizer) : m_organizer(organizer) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

    /// A file, or a folder with all below it. The item borrows the path.
    static ScanData FileItem(const WCHAR* path);

    /// Runs one task at a time, at full speed, and returns once its last progress report has been delivered.
    Status Scan(ScanData& item, ManualScanMode mode = ManualScanMode::Plain);

    /// Stops the task that is running or, when none is, the next one. From any thread.
    void Stop();

private:
    Status Start(TaskRecord& task, std::span<ScanData> items, ManualScanMode mode);
    Status Rescan(TaskRecord& task);

    PluginInterfaceOrganizer& m_organizer;
};

}  // namespace oxel::standin
