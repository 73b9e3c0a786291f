// What a request to open a file asks for.
#pragma once

namespace oxel {

struct FileAccessFlags {
    bool read = false;
    bool write = false;
    bool execute = false;
    bool remove = false;
};
static_assert(sizeof(FileAccessFlags) == 4);

}  // namespace oxel
