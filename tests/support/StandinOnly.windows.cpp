#include "support/StandinOnly.h"

#include <windows.h>

bool oxel::test::HasStandin() {
    return false;
}

// Wine's own export, which no Windows has.
bool oxel::test::RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(TEXT("ntdll.dll"));
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
