#include "support/NoncriticalAnswer.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

constexpr ULONG BREAK_ON_TERMINATION = 29;  ///< The class of process information that the mark is

using QueryInformation = NTSTATUS NTAPI(HANDLE, ULONG, void*, ULONG, ULONG*);

/// The system's query, while an answer is given.
std::atomic<QueryInformation*> g_query = nullptr;

NTSTATUS NTAPI QueryAnsweringForTheMark(HANDLE process, ULONG kind, void* value, ULONG size, ULONG* returned) {
    const NTSTATUS status = g_query.load()(process, kind, value, size, returned);
    if (NT_SUCCESS(status) || kind != BREAK_ON_TERMINATION || value == nullptr || size != sizeof(ULONG)) {
        return status;
    }
    *static_cast<ULONG*>(value) = 0;
    if (returned != nullptr) {
        *returned = sizeof(ULONG);
    }
    return 0;  // STATUS_SUCCESS
}

}  // namespace

// The module finds the query by name at run time, so its GetProcAddress is what is redirected.
struct NoncriticalAnswer::Patch : LivePatches<Patch> {
    Patch() : LivePatches("NoncriticalAnswer") {}

    static FARPROC WINAPI FindEntryPoint(HMODULE library, LPCSTR name) {
        const FARPROC found = Live().patch.Original()(library, name);
        // A name, not an ordinal, and the system's own entry point.
        const bool isTheQuery = reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && found != nullptr &&
                                library == GetModuleHandleW(TEXT("ntdll.dll")) &&
                                std::strcmp(name, "NtQueryInformationProcess") == 0;
        return isTheQuery ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&QueryAnsweringForTheMark)) : found;
    }

    TypedImportPatch<decltype(GetProcAddress)> patch{"kernel32.dll", "GetProcAddress", &FindEntryPoint};
};

NoncriticalAnswer::NoncriticalAnswer() {
    g_query = reinterpret_cast<QueryInformation*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(TEXT("ntdll.dll")), "NtQueryInformationProcess")));
    if (g_query.load() == nullptr) {
        throw std::runtime_error("ntdll.dll has no NtQueryInformationProcess");
    }
    m_patch = std::make_unique<Patch>();
}

NoncriticalAnswer::~NoncriticalAnswer() = default;

}  // namespace oxel::test
