// Writes a file whose data lies in many runs on the disk, with holes between them.
#pragma once

#include <cstdint>

#include "platform/WString.h"

namespace oxel::test {

/// Writes one byte at each of `pieces` offsets `spacing` apart into the existing file, each on the disk before the
/// next, and leaves the space between them unwritten. Throws when it cannot.
void WriteScattered(WStringView path, int pieces, std::uint64_t spacing);

/// Whether the system tells where on the disk the data of the file lies. Wine answers FSCTL_GET_RETRIEVAL_POINTERS for
/// every file with one made-up run that starts past the file's first cluster.
bool TellsWhereDataLies(WStringView path);

/// Why TellsWhereDataLies is false here, for a test's skip.
const char* WhatTellingWhereDataLiesNeeds();

}  // namespace oxel::test
