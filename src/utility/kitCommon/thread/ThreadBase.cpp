#include "utility/kitCommon/thread/ThreadBase.h"

#include "platform/Log.h"
#include "utility/kitCommon/thread/RunGuarded.h"

namespace oxel {

ThreadBase::ThreadBase(Status& status, DWORD waitPeriodMs) : m_waitPeriodMs(waitPeriodMs) {
    status = m_stopEvent && m_waitEvent ? OXEL_SUCCESS : OXEL_ERR_INIT_FAILED;
}

ThreadBase::~ThreadBase() {
    Stop();
}

void ThreadBase::SetWaitEvent() const {
    if (!m_waitEvent) {
        LOG_DETAIL << "Invalid wait event.";
    } else if (!m_waitEvent.Set()) {
        LOG_DETAIL << "Unable to set event. error=" << GetLastError();
    }
}

void ThreadBase::Run(bool /*timedOut*/) {}

void ThreadBase::Start() {
    if (m_stopEvent && m_waitEvent) {
        m_thread = std::thread(&ThreadBase::ThreadProc, this);
    }
}

void ThreadBase::Stop() {
    m_stopping = true;
    m_stopEvent.Set();
    SetWaitEvent();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ThreadBase::ThreadProc() {
    while (!m_stopping) {
        const bool timedOut = WaitForSingleObject(m_waitEvent.Get(), m_waitPeriodMs) == WAIT_TIMEOUT;
        if (!m_stopping) {
            RunGuarded("ThreadBase::Run", [&] { Run(timedOut); });
        }
    }
}

}  // namespace oxel
