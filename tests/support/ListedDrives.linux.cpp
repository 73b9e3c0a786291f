#include "support/ListedDrives.h"

#include <windows.h>

#include <stdexcept>

namespace oxel::test {

struct ListedDrives::Patch {};

ListedDrives::ListedDrives(WStringView letters) {
    WString expected;
    for (const WCHAR letter : letters) {
        expected.append({letter, TEXT(':'), TEXT('\\'), 0});
    }
    WCHAR roots[MAX_PATH] = {};
    const DWORD length = GetLogicalDriveStringsW(MAX_PATH, roots);
    if (WStringView(roots, length) != expected) {
        throw std::logic_error("The stand-in lists other drives than those given: map only these");
    }
}

ListedDrives::~ListedDrives() = default;

}  // namespace oxel::test
