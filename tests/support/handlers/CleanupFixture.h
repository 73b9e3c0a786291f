// The module with a cleanup engine, and the events that its scans send.
#pragma once

#include <vector>

#include "platform/abi/engines/RveEngine.h"
#include "support/ScanFixture.h"

namespace oxel::test {

// `isCleaned` is derived from the status, so a report with a failed status cannot claim to be
// cleaned.
inline RveEvent ObjectReport(const WCHAR* path, Status status = {}, ActionCode action = ActionCode::Unset) {
    return {.kind = RveEventKind{1},
            .report = {.cleanStatus = status, .isCleaned = Succeeded(status), .path = path, .action = action}};
}

// Carries no path and no status of its own, unlike `ObjectReport`; the item counts as cleaned.
inline RveEvent VirusReport(const WCHAR* name, bool isMaster = true) {
    return {.kind = RveEventKind{1},
            .report = {.isCleaned = 1, .virusName = name, .isMasterItem = isMaster, .action = ActionCode::Unset}};
}

inline RveEvent Backup(const WCHAR* file, const WCHAR* pattern) {
    return {.kind = RveEventKind{2}, .backup = {file, pattern}};
}

inline RveEvent Total(std::uint32_t items) {
    return {.kind = RveEventKind{3}, .totalItems = items};
}

inline RveEvent ItemDone(const WCHAR* path) {
    return {.kind = RveEventKind{4}, .itemPath = path};
}

class CleanupFixture : public ScanFixture {
protected:
    CleanupFixture() {
        SetVersion(0xB, TEXT("7.3.1002"));
        SetVersion(0xC, TEXT("-42"));
        Config().Set(OXEL_CFG_TROJAN_ACTION, 12);
    }

    ScriptedSibling& Rve() { return Script(ID_INTERFACE_RVE_ENGINE); }

    void SetVersion(CommandId command, WStringView text) {
        // The script keeps only a view, so the characters must outlive it. They are copied without
        // a terminator, and the rest of the reply stays as the caller left it.
        Rve().On(command, [text](void*, void* out) {
            text.copy(static_cast<RveVersionReply*>(out)->text, text.size());
            return OXEL_SUCCESS;
        });
    }

    static void Send(const RveScanHeader& scan, const std::vector<RveEvent>& events) {
        // Events go out in the given order, and an answer other than zero fails the test without
        // holding back the later ones.
        for (const RveEvent& event : events) {
            EXPECT_EQ(scan.onEvent(&event, scan.context), 0);
        }
    }

    void ScriptScan(CommandId command, std::vector<RveEvent> events, Status result = OXEL_SUCCESS) {
        // The script holds its own copy of the list. All events are delivered on the calling
        // thread before the command returns its result.
        Rve().On<RveScanHeader>(command, [=](const RveScanHeader& scan) {
            Send(scan, events);
            return result;
        });
    }
};

}  // namespace oxel::test
