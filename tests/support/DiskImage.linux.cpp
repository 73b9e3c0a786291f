#include "support/DiskImage.h"

#include "standin/windows/Drives.h"
#include "support/TestFiles.h"

namespace oxel::test {

struct DiskImage::Hooks {};

DiskImage::DiskImage(const WString& image, WCHAR floppy) {
    standin::AttachDisk(0, HostPathOf(image));
    standin::MapDrive(floppy, HostPathOf(image).parent_path(), {.image = HostPathOf(image)});
}

DiskImage::~DiskImage() = default;

}  // namespace oxel::test
