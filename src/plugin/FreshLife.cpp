#include "plugin/FreshLife.h"

#include "filescan/journal/VirusFiles.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/rescuedisk/RescueDiskLog.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"
#include "utility/kitCommon/io/LfaOpen.h"

namespace oxel {

void StartFreshLife() {
    ResetSystemConfig();
    ResetScanOptions();
    QvMetricsScanManager::Reset();
    ForgetVirusFiles();
    RescueDiskLog::Reset();
    ForgetRetryOpenLockFileSetting();
}

}  // namespace oxel
