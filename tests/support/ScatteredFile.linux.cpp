#include "support/ScatteredFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "support/TestFiles.h"

void oxel::test::WriteScattered(WStringView path, int pieces, std::uint64_t spacing) {
    const int descriptor = open(HostPathOf(path).c_str(), O_WRONLY | O_DSYNC);
    if (descriptor < 0) {
        throw std::system_error(errno, std::generic_category(), "open");
    }
    for (int piece = 0; piece < pieces; ++piece) {
        if (pwrite(descriptor, "x", 1, static_cast<off_t>(piece * spacing)) != 1) {
            const int error = errno;
            close(descriptor);
            throw std::system_error(error, std::generic_category(), "pwrite");
        }
    }
    close(descriptor);
}

bool oxel::test::TellsWhereDataLies(WStringView /*path*/) {
    return true;
}

const char* oxel::test::WhatTellingWhereDataLiesNeeds() {
    return "a file system that tells where a file's data lies";
}
