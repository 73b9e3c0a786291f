// The rescue disk's XML. An input is a report, a Windows mapping and a Linux mapping, with a form feed between them.
#include <kitInstallation.h>
#include <tinyxml.h>

#include <algorithm>
#include <tuple>

#include "Harness.h"
#include "scanmanager/rescuedisk/QuarantineReport.h"
#include "scanmanager/rescuedisk/RescueDiskReporting.h"
#include "standin/siblings/InterfaceOrganizer.h"
#include "standin/windows/StateFolder.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel::test {
namespace {

const WString FOLDER = TEXT("C:\\QVRescueDisk\\");

int DepthOf(const TiXmlNode& node) {
    int depth = 0;
    for (const TiXmlElement* child = node.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        depth = std::max(depth, 1 + DepthOf(*child));
    }
    return depth;
}

/// A text that slips one open element past the loader's guard slips any number past it when it is repeated.
void CheckDepthGuard(const std::string& text) {
    constexpr int DEEPEST = 257;  // The guard's 256 open elements, and an empty one.
    std::string repeated;
    for (int count = 0; count <= DEEPEST; ++count) {
        repeated += text;
    }
    TiXmlDocument document;
    std::ignore = TiXmlLoadFile(document, MakeFile(FOLDER + TEXT("deep.xml"), repeated).c_str());
    EXPECT_LE(DepthOf(document), DEEPEST);
}

/// Whatever the report names, a copy lands in the quarantine folder itself.
void Import(RescueDiskEntry& entry) {
    const WString named = entry.backupPath;
    standin::InterfaceOrganizer organizer;
    std::ignore = ReportEntry(&organizer, entry);
    if (entry.backupPath != named) {
        const std::filesystem::path copy = HostPathOf(entry.backupPath);
        EXPECT_TRUE(equivalent(copy.parent_path(), HostPathOf(GetOxelQuarantinePath()))) << copy;
        std::filesystem::remove(copy);
    }
}

struct Machine {
    Machine() {
        standin::SetStateFolder(folder.Path());
        MakeFile(TEXT("C:\\bak\\a.bak"), "quarantined");
    }

    TemporaryFolder folder;
};

}  // namespace

void Fuzz(Input& input) {
    static const Machine machine;

    constexpr std::size_t FRAGMENT_SIZE = 64;
    const std::string report = input.Until("\f");
    CheckDepthGuard(report.substr(0, FRAGMENT_SIZE));

    PartitionMaps partitions;
    for (const auto kind : {PartitionMappingKind::Windows, PartitionMappingKind::Linux}) {
        MakeFile(FOLDER + PartitionMaps::FileName(kind), input.Until("\f"));
        partitions.ParsePartitionMapping(FOLDER, kind);
    }
    ParseDetectionReport(MakeFile(FOLDER + TEXT("report.xml"), report), 0, partitions, &Import);
}

}  // namespace oxel::test
