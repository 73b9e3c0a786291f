#include "utility/kitCommon/thread/ThreadPriority.h"

#include "platform/Log.h"

namespace oxel {

bool MySetThreadPriority(HANDLE thread, int priority, int fallbackPriority) {
    LOG_TRACE << "==> MySetThreadPriority,Thread ID: " << reinterpret_cast<ULONG_PTR>(thread)
              << ", Priority Level: " << priority << ", XP Priority Level: " << fallbackPriority;
    bool applied = SetThreadPriority(thread, priority) != FALSE;
    if (!applied && priority != THREAD_MODE_BACKGROUND_BEGIN) {
        LOG_ERROR << "SetThreadPriority " << priority << " failed. error=" << GetLastError();
    } else if (!applied) {
        applied = SetThreadPriority(thread, fallbackPriority) != FALSE;
        if (!applied) {
            LOG_ERROR << "SetThreadPriority" << fallbackPriority << " failed. error=" << GetLastError();
        }
    }
    LOG_TRACE << "<== MySetThreadPriority,bRet = " << applied;
    return applied;
}

}  // namespace oxel
