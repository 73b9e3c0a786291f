#include "support/ListedDrives.h"

#include <windows.h>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

WString RootsOf(WStringView letters) {
    WString roots;
    for (const WCHAR letter : letters) {
        roots.append({letter, TEXT(':'), TEXT('\\'), 0});
    }
    return roots;
}

}  // namespace

struct ListedDrives::Patch : LivePatches<Patch> {
    explicit Patch(WStringView letters) : LivePatches("ListedDrives"), roots(RootsOf(letters)) {}

    // As the system answers: the length without the last terminator, or, where the buffer is too small, the length
    // that it needs with that terminator.
    static DWORD WINAPI DriveStrings(DWORD capacity, WCHAR* buffer) {
        const WString& roots = Live().roots;
        if (buffer == nullptr || capacity <= roots.size()) {
            return static_cast<DWORD>(roots.size() + 1);
        }
        roots.copy(buffer, roots.size());
        buffer[roots.size()] = 0;
        return static_cast<DWORD>(roots.size());
    }

    const WString roots;  ///< `C:\` and its terminator, for each drive.
    const TypedImportPatch<decltype(GetLogicalDriveStringsW)> patch{"kernel32.dll", "GetLogicalDriveStringsW",
                                                                    &DriveStrings};
};

ListedDrives::ListedDrives(WStringView letters) : m_patch(std::make_unique<Patch>(letters)) {}

ListedDrives::~ListedDrives() = default;

}  // namespace oxel::test
