// Where each partition lay under the rescue disk's system and where it lies under Windows.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/WString.h"

class TiXmlElement;

namespace oxel {

enum class PartitionMappingKind { Windows, Linux };

class PartitionMaps {
public:
    [[nodiscard]] static const WCHAR* FileName(PartitionMappingKind kind);

    /// Reads the file of that kind from the rescue-disk folder. False only when it cannot be loaded.
    bool ParsePartitionMapping(const WString& rescueDiskFolder, PartitionMappingKind kind);

    /// A path that lies on none of the Linux partitions comes back as it was written, and one on a partition that
    /// Windows does not know loses the partition's part: neither is a full Windows path.
    [[nodiscard]] WString TranslateLinuxPath2WinPath(const char* directory, const char* fileName) const;

private:
    /// A disk id and a partition index.
    using PartitionId = std::pair<std::uint32_t, std::int32_t>;

    /// Each path that is not empty ends with its system's separator.
    using PartitionPaths = std::map<PartitionId, WString>;

    void ReadDisk(const TiXmlElement& disk, PartitionMappingKind kind);
    void ReadPartition(const TiXmlElement& partition, std::uint32_t diskId, PartitionMappingKind kind);

    PartitionPaths m_windowsPaths;
    PartitionPaths m_linuxPaths;
};

}  // namespace oxel
