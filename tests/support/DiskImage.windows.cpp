#include "support/DiskImage.h"

#include <windows.h>

#include <utility>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

struct Devices {
    WString image;
    WString floppy;  ///< `\\.\A:`.
};

bool SameText(const WCHAR* a, const WString& b) {
    return CompareStringOrdinal(a, -1, b.c_str(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

struct DiskImage::Hooks : LivePatches<Hooks> {
    explicit Hooks(Devices given) : LivePatches("DiskImage"), devices(std::move(given)) {}

    // Under Wine the disk and the floppy open, but give no sectors: the image stands in for both. It is a plain file,
    // so the module's seeks, reads and writes go to it unchanged.
    static HANDLE WINAPI OpenDevice(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                    DWORD disposition, DWORD flags, HANDLE templateFile) {
        const Hooks& self = Live();
        const bool device =
            path != nullptr && (SameText(path, TEXT("\\\\.\\PhysicalDrive0")) || SameText(path, self.devices.floppy));
        return self.createFileW.Original()(device ? self.devices.image.c_str() : path, access, share, security,
                                           disposition, flags, templateFile);
    }

    const Devices devices;
    const TypedImportPatch<decltype(CreateFileW)> createFileW{"kernel32.dll", "CreateFileW", OpenDevice};
};

DiskImage::DiskImage(const WString& image, WCHAR floppy)
    : m_hooks(
          std::make_unique<Hooks>(Devices{image, {TEXT('\\'), TEXT('\\'), TEXT('.'), TEXT('\\'), floppy, TEXT(':')}})) {
}

DiskImage::~DiskImage() = default;

}  // namespace oxel::test
