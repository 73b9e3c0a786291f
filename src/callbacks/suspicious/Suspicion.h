// What every follow-up of one suspicious object is told.
#pragma once

#include <windows.h>

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "platform/abi/module/AccessEvent.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Lives within one engine callback.
struct Suspicion {
    [[nodiscard]] RequestKind ScanKind() const { return data.m_pParamStartScan->control->kind; }
    [[nodiscard]] bool IsRemoteAccess() const { return access.flags.Has(RawEventFlag::RemoteAccess); }

    PluginInterfaceOrganizer* organizer;
    KoraCallbackData& data;  ///< It names a subject path.
    const RawEvent& access;
    const KoraCoordination& coordination;
    SYSTEMTIME localTime;
    bool nested;  ///< The object lies within an archive.
};

}  // namespace oxel
