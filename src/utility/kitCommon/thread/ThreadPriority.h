// Changes a thread's scheduling priority.
#pragma once

#include <windows.h>

namespace oxel {

/// The fallback is applied in place of THREAD_MODE_BACKGROUND_BEGIN where the system refuses that mode.
/// A failure is logged and leaves its reason in the thread's last error.
bool MySetThreadPriority(HANDLE thread, int priority, int fallbackPriority);

}  // namespace oxel
