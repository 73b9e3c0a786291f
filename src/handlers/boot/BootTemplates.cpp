#include "handlers/boot/BootTemplates.h"

namespace oxel {

// The build assembles each loader into a list of bytes.

constinit const BootRecord MbrTemplate{
#include "mbr.inc"
};

constinit const BootRecord BootSectorTemplate{
#include "fat_boot_sector.inc"
};

}  // namespace oxel
