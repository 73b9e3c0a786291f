#include "support/ThreadRefusal.h"

#include <process.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// The thread whose threads are refused; zero while none is.
std::atomic<DWORD> g_refusing = 0;

TypedImportPatch<decltype(CreateThread)>* g_createThread = nullptr;
TypedImportPatch<decltype(_beginthreadex)>* g_beginThread = nullptr;

bool Refused() {
    return GetCurrentThreadId() == g_refusing.load();
}

HANDLE WINAPI RefusingCreateThread(SECURITY_ATTRIBUTES* security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                   void* argument, DWORD flags, DWORD* id) {
    if (Refused()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return g_createThread->Original()(security, stack, start, argument, flags, id);
}

// The runtime's own start of a thread, through which the standard library's and Boost's threads are made.
std::uintptr_t __cdecl RefusingBeginThread(void* security, unsigned stack, unsigned(__stdcall* start)(void*),
                                           void* argument, unsigned flags, unsigned* id) {
    if (Refused()) {
        errno = EAGAIN;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return g_beginThread->Original()(security, stack, start, argument, flags, id);
}

}  // namespace

// Windows has no limit for the threads of one thread, so the test program's imports of the two calls that start
// threads refuse them, as Windows refuses a thread when it runs out of room for threads. The module is linked into the
// test program, so its threads, and those that the libraries linked with it start for it, are started through these.
struct ThreadRefusal::Change {
    Change() { g_refusing = GetCurrentThreadId(); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change() { g_refusing = 0; }

    // Published before each patch starts, since another thread may start one as soon as it does.
    const bool published = (g_createThread = &createThread, g_beginThread = &beginThread, true);
    TypedImportPatch<decltype(CreateThread)> createThread{"kernel32.dll", "CreateThread", &RefusingCreateThread};
    TypedImportPatch<decltype(_beginthreadex)> beginThread{"msvcrt.dll", "_beginthreadex", &RefusingBeginThread};
};

ThreadRefusal::ThreadRefusal() : m_change(std::make_unique<Change>()) {}

ThreadRefusal::~ThreadRefusal() = default;

ThreadRefusal::operator bool() const {
    return true;
}

const char* ThreadRefusal::WhatItNeeds() {
    return "nothing that Windows lacks";  // Never wanted: the refusal always works here.
}

}  // namespace oxel::test
