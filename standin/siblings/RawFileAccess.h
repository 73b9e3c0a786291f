// The raw file access (LFA): its function table over the Windows stand-in, backup data and the deny lists.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/services/Lfa.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

/// To make an open fail, a test names "CreateFileW" or, for the lock-breaking one, "OpenDespiteSharing".
class RawFileAccess final : public Sibling {
public:
    Status CallFunc(CommandId command, void* in, void* out) override;

    [[nodiscard]] static LfaFunctionTable Table();

    /// Keeps `data` for backup reads with the context that it returns.
    BackupReadContext OfferBackup(std::string data);

    /// Whether either deny list holds exactly this path.
    [[nodiscard]] bool IsDenied(WStringView path) const;

private:
    Status ReadBackup(const BackupReadRequest& request, BackupReadReply& reply) const;
    Status ChangeDenyList(CommandId command, const DenyRecord& record);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_backups;
    std::set<WString, std::less<>> m_asyncDenied;
    std::set<WString, std::less<>> m_eventDenied;
};

}  // namespace oxel::standin
