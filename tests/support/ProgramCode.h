// Tells the test program's own code from the libraries linked into it, by the program's symbol table.
#pragma once

namespace oxel::test {

/// Whether the code at `address` is the module's or the tests' rather than that of a library linked in with them (the
/// thread libraries, the standard library's compiled part, the test framework), which over the Linux stand-in of
/// Windows never call Windows. Without a symbol table all code counts as the program's own. Reads the table the first
/// time; `LoadProgramSymbols` does it early, before a fault makes the reading fail.
bool IsProgramCode(const void* address);
void LoadProgramSymbols();

/// Where the function that holds the code at `address` begins; null where the symbol table does not say.
const void* FunctionContaining(const void* address);

}  // namespace oxel::test
