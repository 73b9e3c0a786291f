// Events, waits and sleeps.

#include <array>
#include <map>
#include <string>
#include <thread>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/core/Waitable.h"
#include "standin/windows/text/Unicode.h"

using namespace oxel::standin;

namespace {

class EventObject final : public Waitable {
public:
    using Waitable::Waitable;
};

/// A name lasts as long as its event.
class NamedEvents {
public:
    /// The event of that name, which is `fresh` when there was none.
    std::shared_ptr<EventObject> Share(std::u16string_view name, std::shared_ptr<EventObject> fresh) {
        const std::scoped_lock lock(m_mutex);
        std::erase_if(m_events, [](const auto& entry) { return entry.second.expired(); });
        std::weak_ptr<EventObject>& entry = m_events[std::u16string(name)];
        if (auto existing = entry.lock()) {
            return existing;
        }
        entry = fresh;
        return fresh;
    }

private:
    std::mutex m_mutex;
    std::map<std::u16string, std::weak_ptr<EventObject>> m_events;
};

}  // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
    const std::u16string wideName = ToUtf16(oxel::ViewOrEmpty(name));
    if (FaultInjected(__func__, wideName)) {
        return nullptr;
    }
    const auto fresh = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    const auto event = wideName.empty() ? fresh : Immortal<NamedEvents>().Share(wideName, fresh);
    SetLastError(event == fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return AddHandle(event);
}

BOOL SetEvent(HANDLE event) {
    const auto object = ObjectOf<EventObject>(event);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    object->Signal();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    const auto object = ObjectOf<EventObject>(event);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    object->Clear();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    const auto waitable = ObjectOf<Waitable>(object);
    if (!waitable || FaultInjected(__func__)) {
        return WAIT_FAILED;
    }
    return waitable->Wait(Timeout(milliseconds)) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    }
    if (waitAll) {
        return Fail(ERROR_NOT_SUPPORTED, WAIT_FAILED);
    }
    if (FaultInjected(__func__)) {
        return WAIT_FAILED;
    }
    std::array<std::shared_ptr<Waitable>, MAXIMUM_WAIT_OBJECTS> owners;
    std::array<Waitable*, MAXIMUM_WAIT_OBJECTS> waitables{};
    for (DWORD i = 0; i < count; ++i) {
        owners[i] = ObjectOf<Waitable>(objects[i]);
        if (!owners[i]) {
            return WAIT_FAILED;
        }
        waitables[i] = owners[i].get();
    }
    const auto index = Waitable::WaitAny(std::span(waitables).first(count), Timeout(milliseconds));
    return index ? WAIT_OBJECT_0 + static_cast<DWORD>(*index) : WAIT_TIMEOUT;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        Waiter().Block(Timeout(milliseconds));
    }
}
