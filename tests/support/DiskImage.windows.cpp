#include "support/DiskImage.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

struct Devices {
    WString image;
    WString floppy;  ///< `\\.\A:`.
};

// Set while a disk image lives, which is made before the module runs.
const Devices* g_devices = nullptr;
TypedImportPatch<decltype(CreateFileW)>* g_createFileW = nullptr;

bool SameText(const WCHAR* a, const WString& b) {
    return CompareStringOrdinal(a, -1, b.c_str(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Under Wine the disk and the floppy open, but give no sectors: the image stands in for both. It is a plain file, so
// the module's seeks, reads and writes go to it unchanged.
HANDLE WINAPI OpenDevice(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                         DWORD flags, HANDLE templateFile) {
    const bool device =
        path != nullptr && (SameText(path, TEXT("\\\\.\\PhysicalDrive0")) || SameText(path, g_devices->floppy));
    return g_createFileW->Original()(device ? g_devices->image.c_str() : path, access, share, security, disposition,
                                     flags, templateFile);
}

}  // namespace

struct DiskImage::Hooks {
    explicit Hooks(Devices given) : devices(std::move(given)) {}

    Devices devices;
    const bool published = (g_devices = &devices, true);
    TypedImportPatch<decltype(CreateFileW)> createFileW{"kernel32.dll", "CreateFileW", OpenDevice};
};

DiskImage::DiskImage(const WString& image, WCHAR floppy) {
    if (g_devices != nullptr) {
        throw std::logic_error("One disk image at a time");
    }
    m_hooks =
        std::make_unique<Hooks>(Devices{image, {TEXT('\\'), TEXT('\\'), TEXT('.'), TEXT('\\'), floppy, TEXT(':')}});
    g_createFileW = &m_hooks->createFileW;
}

DiskImage::~DiskImage() {
    m_hooks.reset();
    g_devices = nullptr;
    g_createFileW = nullptr;
}

}  // namespace oxel::test
