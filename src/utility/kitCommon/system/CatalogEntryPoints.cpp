#include "utility/kitCommon/system/CatalogEntryPoints.h"

namespace oxel {

CatalogEntryPoints::CatalogEntryPoints() : library(SafeLoadLibrary(TEXT("wintrust.dll"))) {
    if (!library) {
        return;
    }
    const auto find = [this](const char* name) { return GetProcAddress(library.get(), name); };

    enumCatalogFromHash = find("CryptCATAdminEnumCatalogFromHash");
    catalogInfoFromContext = find("CryptCATCatalogInfoFromContext");
    releaseCatalogContext = find("CryptCATAdminReleaseCatalogContext");
    releaseContext = find("CryptCATAdminReleaseContext");
    if (!enumCatalogFromHash || !catalogInfoFromContext || !releaseCatalogContext || !releaseContext) {
        return;
    }

    calcHashFromFileHandle2 = find("CryptCATAdminCalcHashFromFileHandle2");
    acquireContext2 = find("CryptCATAdminAcquireContext2");
    hasVersion2 = calcHashFromFileHandle2 && acquireContext2;
    if (!hasVersion2) {
        calcHashFromFileHandle = find("CryptCATAdminCalcHashFromFileHandle");
        acquireContext = find("CryptCATAdminAcquireContext");
    }
    ready = hasVersion2 || (calcHashFromFileHandle && acquireContext);
}

const CatalogEntryPoints& GetCatalogEntryPoints() {
    static const CatalogEntryPoints entryPoints;
    return entryPoints;
}

}  // namespace oxel
