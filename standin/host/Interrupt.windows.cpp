#include "standin/host/Interrupt.h"

#include <windows.h>

#include <atomic>

namespace oxel::standin {

/// The console calls its handlers on a thread of its own, and a process has one console.
struct Interrupt::Watch {
    explicit Watch(Interrupt& interrupt) {
        target = &interrupt;
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        target = nullptr;
    }

    static BOOL WINAPI OnConsoleEvent(DWORD event) {
        Interrupt* const interrupt = target;
        if (interrupt == nullptr || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)) {
            return FALSE;  // the next handler, at last the system's, ends the process
        }
        interrupt->Request();
        return TRUE;
    }

    static inline std::atomic<Interrupt*> target = nullptr;
};

Interrupt::Interrupt() : m_watch(std::make_unique<Watch>(*this)) {}

Interrupt::~Interrupt() = default;

}  // namespace oxel::standin
