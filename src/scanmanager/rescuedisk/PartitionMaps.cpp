#include "scanmanager/rescuedisk/PartitionMaps.h"

#include <kitInstallation.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Log.h"
#include "scanmanager/rescuedisk/RescueXml.h"

namespace oxel {
namespace {

/// The number in the element of that name. Only an element that is there but empty is worth a log line.
std::optional<std::int64_t> ReadNumber(const TiXmlElement& parent, const char* name, int radix) {
    const TiXmlElement* const element = FindElement(&parent, name);
    if (element == nullptr) {
        return std::nullopt;
    }
    if (element->GetText() == nullptr) {
        LOG_WARNING << "ParsePartitionMapping() : Get <" << name << "> failed.";
        return std::nullopt;
    }
    return std::strtoll(element->GetText(), nullptr, radix);
}

}  // namespace

const WCHAR* PartitionMaps::FileName(PartitionMappingKind kind) {
    return kind == PartitionMappingKind::Windows ? TEXT("QVWindowsPartitionMapping.xml")
                                                 : TEXT("QVLinuxPartitionMapping.xml");
}

bool PartitionMaps::ParsePartitionMapping(const WString& rescueDiskFolder, PartitionMappingKind kind) {
    const WString file = rescueDiskFolder + FileName(kind);
    LOG_TRACE << "Parse rescue disk partition mapping file: " << file;
    TiXmlDocument document;
    if (!TiXmlLoadFile(document, file.c_str())) {
        return false;
    }
    for (const TiXmlElement* disk : FindElementAndSiblings(document.FirstChildElement(), "Disk")) {
        ReadDisk(*disk, kind);
    }
    return true;
}

void PartitionMaps::ReadDisk(const TiXmlElement& disk, PartitionMappingKind kind) {
    if (const auto diskId = ReadNumber(disk, "DiskID", 16)) {
        for (const TiXmlElement* partition : FindElementAndSiblings(FindElement(&disk, "Partitions"), "Partition")) {
            ReadPartition(*partition, static_cast<std::uint32_t>(*diskId), kind);
        }
    }
}

void PartitionMaps::ReadPartition(const TiXmlElement& partition, std::uint32_t diskId, PartitionMappingKind kind) {
    const auto index = ReadNumber(partition, "Index", 10);
    const char* const text = FindText(&partition, "Path");
    if (!index || text == nullptr) {
        return;
    }
    const bool isWindows = kind == PartitionMappingKind::Windows;
    const WCHAR separator = isWindows ? TEXT('\\') : TEXT('/');
    const PartitionId id{diskId, static_cast<std::int32_t>(*index)};

    WString& path = (isWindows ? m_windowsPaths : m_linuxPaths)[id];
    path = FromUtf8(text);
    if (!path.empty() && path.back() != separator) {
        path += separator;
    }
    LOG_TRACE << "Partition: nDiskID: " << id.first << " nIndex: " << id.second << " szPath: " << text;
}

WString PartitionMaps::TranslateLinuxPath2WinPath(const char* directory, const char* fileName) const {
    if (directory == nullptr) {
        LOG_TRACE << "TranslateLinuxPath2WinPath: the input parameter pszLinuxDir is null!!";
    }
    WString path = FromUtf8(std::string(ViewOrEmpty(directory)).append(ViewOrEmpty(fileName)).c_str());
    for (const auto& [id, mountPoint] : m_linuxPaths) {
        if (path.starts_with(mountPoint)) {
            const auto windowsPath = m_windowsPaths.find(id);
            path.replace(0, mountPoint.size(), windowsPath != m_windowsPaths.end() ? windowsPath->second : WString());
            std::ranges::replace(path, TEXT('/'), TEXT('\\'));
            break;
        }
    }
    return path;
}

}  // namespace oxel
