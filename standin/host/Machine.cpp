/*
 * Opens or creates the product's key in the machine's registry and gives a new key its install
 * folder.
 */
#include "standin/host/Machine.h"

#include <windows.h>

namespace oxel::standin {

void RecordInstallation() {
    constexpr WCHAR INSTALL_FOLDER[] = TEXT("C:\\Program Files\\Quorvane\\OXEL\\");
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS) {
        return;  // the module then goes by the host's own folder
    }
    // A key that was there before keeps its values, so a real installation is not overwritten.
    if (disposition == REG_CREATED_NEW_KEY) {
        // REG_SZ data is counted in bytes with its terminator, as sizeof does here.
        RegSetValueExW(key, TEXT("InstallDir"), 0, REG_SZ, reinterpret_cast<const BYTE*>(INSTALL_FOLDER),
                       sizeof INSTALL_FOLDER);
    }
    RegCloseKey(key);
}

}  // namespace oxel::standin
