// One call of the process-file callback, and the way from it to everything that the scan knows.
#pragma once

#include "callbacks/KoraCallbackData.h"
#include "callbacks/record/DetectionRecord.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

struct EngineCall {
    PluginInterfaceOrganizer* organizer;
    KoraContext context;
    KoraFileControlBlock& block;
    KoraCallbackData& data;
    KoraCallbackId id;
    KoraAction& action;  ///< In an action callback, what the engine tried. On return, what it is to do next.

    ParamStartScan& Param() const { return *data.m_pParamStartScan; }
    ScanControl& Control() const { return *Param().control; }
    TaskRecord& Task() const { return Param().Task(); }

    /// The record of the scanned file, also while the call is about one of its members.
    DetectionRecord& Record() const { return *data.m_pKoraScanParameter; }

    /// The access that the scan holds up; null unless the request is a real-time one.
    const RawEvent* Access() const { return Control().IsRealtime() ? Task().event.pOxel_Raw_Event : nullptr; }

    const WCHAR* Path() const { return block.m_pwszFileName; }
    const WCHAR* MasterFile() const { return block.layerNames[0]; }
    const WCHAR* VirusName() const { return block.virusInfo != nullptr ? block.virusInfo->name : nullptr; }

    /// The engine cleans a file or a direct member of it, but nothing that lies deeper.
    bool IsCleanable() const {
        return block.virusInfo != nullptr && block.virusInfo->flags.Has(KoraVirusFlag::Cleanable) && block.layer <= 1;
    }
};

}  // namespace oxel
