// A small number for the calling thread, for spreading per-thread work without the runtime's thread-local storage.
#pragma once

#include <cstddef>

namespace oxel::portable {

/// Stays the same within a thread; threads that run at once mostly differ in their low bits. On Windows this is the
/// system's thread id: the C++ runtime's thread-local storage there makes a record of each thread that it has not
/// started, under a lock of its own, and a DLL that has that runtime of its own keeps an event for the lock from the
/// first time two threads meet in it, which a test that counts its handles would see as left open.
[[nodiscard]] std::size_t CurrentThreadNumber() noexcept;

}  // namespace oxel::portable
