/*
 * Creates the pipe with mkfifo, open to its owner alone; failure throws.
 */
#include "Fifo.h"

#include <sys/stat.h>

#include <system_error>

bool oxel::test::MakeFifo(const std::filesystem::path& path) {
    if (mkfifo(path.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    return true;
}
