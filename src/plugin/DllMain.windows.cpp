// The loader's entry point of the DLL: once loaded, the module stays mapped until the process ends.
#include <windows.h>

// The runtime linked into the module keeps records of the threads it has seen, of its keys and of its own locks, which
// nothing releases when the module is freed: each unload would leave handles and memory behind in the host. Pinned,
// the module is mapped once, and a thread of its own that a shutdown gave up on never runs in unmapped code. The
// module's imports stay loaded with it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    HMODULE pinned = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(instance), &pinned);
}
