#include "support/ListedDrives.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// Found by the redirected call, which may come on any thread once the patch is written: so it is set before.
std::atomic<const WString*> g_roots = nullptr;

// As the system answers: the length without the last terminator, or, where the buffer is too small, the length that
// it needs with that terminator.
DWORD WINAPI ListedDriveStrings(DWORD capacity, WCHAR* buffer) {
    const WString& roots = *g_roots.load();
    if (buffer == nullptr || capacity <= roots.size()) {
        return static_cast<DWORD>(roots.size() + 1);
    }
    roots.copy(buffer, roots.size());
    buffer[roots.size()] = 0;
    return static_cast<DWORD>(roots.size());
}

/// Holds the one list from before the patch is written until after it is taken back.
class Claim {
public:
    explicit Claim(const WString& roots) {
        const WString* none = nullptr;
        if (!g_roots.compare_exchange_strong(none, &roots)) {
            throw std::logic_error("Only one ListedDrives may live at a time");
        }
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { g_roots = nullptr; }
};

WString RootsOf(WStringView letters) {
    WString roots;
    for (const WCHAR letter : letters) {
        roots.append({letter, TEXT(':'), TEXT('\\'), 0});
    }
    return roots;
}

}  // namespace

struct ListedDrives::Patch {
    explicit Patch(WStringView letters) : roots(RootsOf(letters)) {}

    const WString roots;  ///< `C:\` and its terminator, for each drive.
    const Claim claim{roots};
    const TypedImportPatch<decltype(GetLogicalDriveStringsW)> patch{"kernel32.dll", "GetLogicalDriveStringsW",
                                                                    &ListedDriveStrings};
};

ListedDrives::ListedDrives(WStringView letters) : m_patch(std::make_unique<Patch>(letters)) {}

ListedDrives::~ListedDrives() = default;

}  // namespace oxel::test
