/*
 * Finds the library beside the running executable, by way of /proc/self/exe, and loads it with
 * dlopen.
 */
#include "standin/host/Library.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace oxel::standin {

std::filesystem::path ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

Library::Library(std::string_view name) : m_fileName(std::string(name) + ".so") {
    const auto path = ProgramPath().replace_filename(m_fileName);
    // RTLD_NOW makes a function that cannot be bound fail here, with a reason, and not at its
    // first call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        throw std::runtime_error(dlerror());
    }
}

Library::~Library() {
    dlclose(m_handle);
}

void* Library::Find(const char* function) const {
    return dlsym(m_handle, function);
}

}  // namespace oxel::standin
