// Runs a thread's own cleanup when that thread ends, also on threads that another module started.
//
// For a thread-local cache of a sibling or the host, which the module's own threads fill. Not a thread_local object
// with a destructor: as a thread ends, mingw-w64's runtime frees its thread_local objects before it runs their
// destructors. A destructor that faults on the freed object is silenced by the system's loader, which leaves the lock
// over the POSIX threads library's keys taken, and the program hangs in its exit, where that library deletes its key.
// The system's fiber-local storage has no such fault.
#pragma once

namespace oxel::portable {

using ThreadCleanup = void (*)(void* value);

/// Calls `cleanup(value)` as the calling thread ends, the latest first. False when that cannot be arranged: the value
/// then lives on.
[[nodiscard]] bool AtThreadExit(ThreadCleanup cleanup, void* value);

}  // namespace oxel::portable
