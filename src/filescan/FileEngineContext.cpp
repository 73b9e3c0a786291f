/*
 * Works out the engine options of a scan from its parameter and the current settings, then opens a
 * context with them and registers the callbacks. The scan's own context and those of the workers
 * both go through ContextOptionsOf and Open, so they get their options and callbacks in the same
 * way. InitKora alone also writes the outcome to the parameter and connects a manual scan's stops
 * to the context.
 */
#include "filescan/FileEngineContext.h"

#include "callbacks/OXEL_KoraProcessFileCallback.h"
#include "callbacks/advinfo/OXEL_KoraAdvFileInfoCallback.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "filescan/PlainPath.h"
#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "FileScanHandler::", .closesNullHandle = true};

// The bits of OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE: on which accesses archives are opened.
constexpr std::uint32_t COMPRESS_SCAN_ON_WRITE = 0x1;
constexpr std::uint32_t COMPRESS_SCAN_ON_OTHER_ACCESS = 0x2;

// An access without a raw event counts as other than a write, so only a known write selects the
// first bit.
std::uint32_t CompressScanBitOf(const ParamStartScan& param) {
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    if (access == nullptr || !access->isWrite) {
        return COMPRESS_SCAN_ON_OTHER_ACCESS;
    }
    LOG_TRACE << "The file='" << param.item->locator << "' is accessing by WRITE";
    return COMPRESS_SCAN_ON_WRITE;
}

bool IsInSnaregateFolder(const WCHAR* locator, const ScanOption& option, std::string_view hitText) {
    if (option.snaregateFolders.empty()) {
        return false;
    }
    // Named, not a temporary, because its view is used twice below, for the match and for the log.
    const PlainPath path(locator);
    const bool hit = MatchPathPrefixList(path.View(), option.snaregateFolders);
    if (hit) {
        LOG_TRACE << path.View() << hitText;
    }
    return hit;
}

KoraContextOptions ContextOptionsOf(const ParamStartScan& param) {
    KoraContextOptions options = RequestContextOptions(*param.control);
    options.passThrough = param.passThrough;

    const std::uint32_t accessBit = CompressScanBitOf(param);
    const std::uint32_t compressScanMode = g_cSCMGSystemConfig.GetCompressScanMode();
    LOG_TRACE << "g_cSCMGSystemConfig.GetCompressScanMode()=" << compressScanMode;

    const WCHAR* locator = param.item->locator;
    // A scan that brings its own option is judged by that option's folders and leaves here, so the
    // real-time archive mode does not apply to it.
    if (param.scanOption != nullptr) {
        options.options.Set(KoraContextOption::SnareGate,
                            IsInSnaregateFolder(locator, *param.scanOption, " hit manual scan snare-gate folder."));
        return options;
    }
    // What ReadRealtimeScanOption returns is a temporary that ends with this statement, so no
    // reference to the option may be kept beyond it.
    options.options.Set(KoraContextOption::SnareGate, IsInSnaregateFolder(locator, *ReadRealtimeScanOption(),
                                                                          " hit real-time scan snare-gate folder."));
    // The access bit decides whether the mode applies, but the whole mode is passed on. With mode
    // 0x1 a read gives 0x1 & 0x2 = 0 and leaves the option as the request set it; a write gives
    // 0x1 & 0x1 = 1 and stores 0x1.
    if ((compressScanMode & accessBit) != 0) {
        options.compressScanMode = compressScanMode;
        LOG_TRACE << "The OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE is specified. Enable scan compress file by scan mode="
                  << compressScanMode;
    }
    return options;
}

}  // namespace

FileEngineContext::FileEngineContext(ParamStartScan& param) : m_param(param), m_context(param.engine, PROFILE) {}

Status FileEngineContext::InitKora() {
    const KoraContextOptions options = ContextOptionsOf(m_param);
    // Noted before opening, so the verdict stands even if Open fails.
    m_param.inSnaregateFolder = options.options.Has(KoraContextOption::SnareGate);
    const Status status = Open(options);
    // Copied whether or not Open succeeded, so the parameter shows what the context holds now and
    // not an earlier handle.
    m_param.engineContext = m_context.Handle();
    m_param.engineContextFlag = m_context.ContextFlag();
    if (Succeeded(status) && m_param.control->IsManual()) {
        m_context.ReceiveStopsOf(*m_param.control);
    }
    return status;
}

// The shared parameter is only read here. A worker gets its context from Handle(), since the
// parameter names the one that InitKora opened.
Status FileEngineContext::InitKoraForWorker() {
    return Open(ContextOptionsOf(m_param));
}

Status FileEngineContext::Open(const KoraContextOptions& options) {
    const Status status =
        m_context.Open(options, EngineCallback{CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, &EngineProcessFileCallBack},
                       EngineCallback{CMD_KORA_ENG_SET_FEEDBACK_CALLBACK, &EngineFeedbackCallBack},
                       EngineCallback{CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, &EnginePreExtractArchCallBack},
                       EngineCallback{CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK, &AdvFileInfoCallback,
                                      "InitKora(): Fail to call Set AdvFileInfoCallback, Error code: "});
    // A failed Open returns here, so nothing more is registered on its context. The two callbacks
    // below are added only when all resources are to be reported.
    if (Failed(status) || !options.scanFlags.Has(ScanFlag::ReportAllResources)) {
        return status;
    }
    // If this fails the context is already open, and closing it is left to DeInitKora or the
    // destructor.
    return m_context.Register(
        EngineCallback{CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK,
                       &OXEL_KoraProcessFileCallback::PostExtractArchCallBackFunc},
        EngineCallback{CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK, &OXEL_KoraProcessFileCallback::OleEmbedCallBackFunc});
}

}  // namespace oxel
