// A disk image behind the first hard disk and the floppy, whose sectors a test writes. The Linux stand-in attaches it;
// on Windows the test program opens the image where the module opens either device.
#pragma once

#include <memory>

#include "platform/WString.h"

namespace oxel::test {

/// One at a time, made before the module runs.
class DiskImage {
public:
    /// `image` is a file on a local drive; `floppy` is the letter of the drive whose sectors it also is.
    DiskImage(const WString& image, WCHAR floppy);
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;
    ~DiskImage();

private:
    struct Hooks;

    std::unique_ptr<Hooks> m_hooks;
};

}  // namespace oxel::test
