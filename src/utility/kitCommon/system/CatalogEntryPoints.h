// The signature-catalog functions of wintrust.dll. The library resolves them at load; this module calls none of them.
#pragma once

#include <windows.h>

#include "utility/kitCommon/system/SystemLibrary.h"

namespace oxel {

struct CatalogEntryPoints {
    /// Loads the library and resolves as much as it offers.
    CatalogEntryPoints();

    ScopedLibrary library;
    FARPROC enumCatalogFromHash = nullptr;
    FARPROC catalogInfoFromContext = nullptr;
    FARPROC releaseCatalogContext = nullptr;
    FARPROC releaseContext = nullptr;
    FARPROC calcHashFromFileHandle2 = nullptr;
    FARPROC acquireContext2 = nullptr;
    FARPROC calcHashFromFileHandle = nullptr;  ///< Resolved, like the next, only where version 2 is missing.
    FARPROC acquireContext = nullptr;
    bool hasVersion2 = false;
    bool ready = false;
};

/// Resolved by the first call, which is made while the module loads.
const CatalogEntryPoints& GetCatalogEntryPoints();

}  // namespace oxel
