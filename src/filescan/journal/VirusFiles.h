// The files that journal-enabled scans have left infected or unscanned. The journal is not going to name them again,
// so the next scan of their volume begins with them. They are kept for the module's life.
#pragma once

#include "platform/WString.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// From any thread. The root may come with or without its long-path prefix and its last backslash.
void AddVirusFile(WStringView root, WStringView file);

/// Forgets every root's files, as a freshly loaded module has none. Call it only while no thread of the module runs.
void ForgetVirusFiles();

/// Takes a root's files for a rescan, and puts them back unless that has been confirmed: to hand a file to a pool is
/// not yet to scan it.
class TakenVirusFiles {
public:
    explicit TakenVirusFiles(WStringView root);
    TakenVirusFiles(const TakenVirusFiles&) = delete;
    TakenVirusFiles& operator=(const TakenVirusFiles&) = delete;
    ~TakenVirusFiles();

    [[nodiscard]] const PathSet& Paths() const { return m_paths; }

    /// All have been scanned, and those that are still unresolved have been added anew.
    void Confirm() { m_paths.clear(); }

private:
    PathSet* m_home = nullptr;  ///< A root's entry is never removed.
    PathSet m_paths;
};

}  // namespace oxel
