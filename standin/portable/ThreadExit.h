// Runs a thread's own cleanup when that thread ends, also on threads that another module started.
//
// For a thread-local cache of a sibling or the host, which the module's own threads fill. On Windows a program whose
// thread_local objects with destructors were used by a DLL's threads hangs in its exit, where the POSIX threads
// library that runs those destructors deletes its key; the system's fiber-local storage has no such fault.
#pragma once

namespace oxel::portable {

using ThreadCleanup = void (*)(void* value);

/// Calls `cleanup(value)` as the calling thread ends, the latest first. False when that cannot be arranged: the value
/// then lives on.
[[nodiscard]] bool AtThreadExit(ThreadCleanup cleanup, void* value);

}  // namespace oxel::portable
