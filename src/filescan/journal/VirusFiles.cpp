/*
 * Holds the unresolved files of each root in one map that all scans share. A scan swaps a root's
 * set out, so files added meanwhile gather in the emptied one, and the destructor merges back
 * whatever was not confirmed.
 */
#include "filescan/journal/VirusFiles.h"

#include <map>
#include <mutex>

#include "platform/Log.h"
#include "scanmanager/filters/PathServices.h"

namespace oxel {
namespace {

std::mutex g_virusFilesLock;
std::map<WString, PathSet> g_virusFiles;

// Brings the forms of a root together: `\\?\C:` and `C:\` both give `C:\`.
WString KeyOf(WStringView root) {
    WString key(RemoveLongPathPrefix(root));
    if (!key.ends_with(TEXT('\\'))) {
        key += TEXT('\\');
    }
    return key;
}

}  // namespace

void AddVirusFile(WStringView root, WStringView file) {
    const std::scoped_lock lock(g_virusFilesLock);
    g_virusFiles[KeyOf(root)].emplace(file);
}

void ForgetVirusFiles() {
    const std::scoped_lock lock(g_virusFilesLock);
    // Frees the sets that taken files point back to, so none of those objects may still be alive.
    g_virusFiles.clear();
}

TakenVirusFiles::TakenVirusFiles(WStringView root) {
    const std::scoped_lock lock(g_virusFilesLock);
    const auto found = g_virusFiles.find(KeyOf(root));
    if (found == g_virusFiles.end()) {
        LOG_TRACE << "Journal: No virus found in volume : " << root;
        return;
    }
    m_home = &found->second;
    m_paths.swap(*m_home);
}

TakenVirusFiles::~TakenVirusFiles() {
    if (m_home != nullptr) {
        const std::scoped_lock lock(g_virusFilesLock);
        // A file added again in the meantime is kept once. After a confirmation there is nothing
        // left to merge.
        m_home->merge(m_paths);
    }
}

}  // namespace oxel
