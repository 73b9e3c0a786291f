#include "scanmanager/rescuedisk/QuarantineReport.h"

#include <kitInstallation.h>
#include <tinyxml.h>

#include <string_view>

#include "platform/Log.h"
#include "scanmanager/rescuedisk/RescueXml.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

/// Only the first tag that is missing is logged.
bool HasRequiredTags(const TiXmlElement& entry) {
    for (const char* tag :
         {"SrcFile", "SrcDir", "BakFile", "BakDir", "DetectName", "Result", "ResultCode", "MajorType"}) {
        if (FindText(&entry, tag) == nullptr) {
            LOG_WARNING << "Tag " << tag << " is missing, or empty!!";
            return false;
        }
    }
    if (FindElement(&entry, "MinorType") == nullptr) {
        LOG_WARNING << "Tag MinorType is missing!!";
        return false;
    }
    if (FindText(&entry, "SrcSha1") == nullptr) {
        LOG_WARNING << "Tag SrcSha1 is missing, or empty!! (but, it will not affect the malware report.)";
    }
    return true;
}

RescueDiskEntry ReadEntry(const TiXmlElement& entry, std::int64_t sessionTime, const PartitionMaps& partitions) {
    const auto text = [&](const char* tag) { return FindText(&entry, tag); };
    return {
        .sourcePath = partitions.TranslateLinuxPath2WinPath(text("SrcDir"), text("SrcFile")),
        .backupPath = partitions.TranslateLinuxPath2WinPath(text("BakDir"), text("BakFile")),
        .detectionName = FromUtf8(text("DetectName")),
        .result = FromUtf8(text("Result")),
        .majorType = FromUtf8(text("MajorType")),
        .systemClean = ViewOrEmpty(text("MinorType")).find("SystemClean") != std::string_view::npos,
        .sessionTime = sessionTime,
    };
}

/// A path that lies on a partition without a Windows name, or on none, would be acted on somewhere else.
bool HasWindowsPaths(const RescueDiskEntry& entry) {
    for (const WString* path : {&entry.sourcePath, &entry.backupPath}) {
        if (!IsFullWindowsPath(*path)) {
            LOG_WARNING << "Skip the entry, whose path has no Windows drive: " << *path;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseDetectionReport(const WString& reportPath, std::int64_t sessionTime, const PartitionMaps& partitions,
                          const std::function<void(RescueDiskEntry&)>& report) {
    LOG_TRACE << "Parse rescue disk detection report: " << reportPath;
    TiXmlDocument document;
    if (!TiXmlLoadFile(document, reportPath.c_str())) {
        return false;
    }
    const TiXmlElement* const root = FindElement(document.FirstChildElement(), "RescueDiskQuarantineReport");
    if (root == nullptr) {
        return false;
    }
    LOG_TRACE << "RescueDiskQuarantineReport: rescue_disk_version: " << root->Attribute("rescue_disk_version")
              << ", kora_version: " << root->Attribute("kora_version")
              << ", kora_pattern_version: " << root->Attribute("kora_pattern_internal_version");

    for (const TiXmlElement* element : FindElementAndSiblings(root, "Entry")) {
        if (HasRequiredTags(*element)) {
            RescueDiskEntry entry = ReadEntry(*element, sessionTime, partitions);
            if (HasWindowsPaths(entry)) {
                report(entry);
            }
        }
    }
    return true;
}

}  // namespace oxel
