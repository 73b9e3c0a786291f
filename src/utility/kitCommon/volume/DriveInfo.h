// Tells where a file's data starts on disk, so that a scan can read files in that order.
#pragma once

#include <cstdint>

#include "platform/abi/services/Lfa.h"

namespace oxel {

class DriveInfo {
public:
    /// The table outlives this object. Without one, files are opened by plain Windows calls.
    explicit DriveInfo(const LfaFunctionTable* table) : m_table(table) {}

    /// Both outputs are 0 on failure and for a file without clusters of its own. At most 32 extents are counted.
    /// May be called on several threads at once.
    void GetFileExtents(const WCHAR* path, std::uint64_t& firstLcn, std::uint32_t& extentCount) const;

private:
    const LfaFunctionTable* m_table;
};

}  // namespace oxel
