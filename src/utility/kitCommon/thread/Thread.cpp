#include "utility/kitCommon/thread/Thread.h"

#include <tuple>
#include <utility>

#include "utility/kitCommon/thread/RunGuarded.h"

namespace oxel {
namespace {

DWORD WINAPI ThreadMain(void* parameter) {
    const std::unique_ptr<Thread::Body> body(static_cast<Thread::Body*>(parameter));
    RunGuarded("Thread", *body);
    return 0;
}

}  // namespace

Thread::Thread(Body body) : m_body(std::make_unique<Body>(std::move(body))) {
    m_handle.Reset(CreateThread(nullptr, 0, ThreadMain, m_body.get(), CREATE_SUSPENDED, &m_id));
    if (!m_handle) {
        m_body.reset();
    }
}

Thread& Thread::operator=(Thread&& other) noexcept {
    Thread replaced(std::move(other));
    std::swap(m_handle, replaced.m_handle);
    std::swap(m_id, replaced.m_id);
    std::swap(m_body, replaced.m_body);
    return *this;
}

Thread::~Thread() {
    if (IsSuspended()) {
        TerminateThread(Get(), 0);
    }
}

bool Thread::Resume() {
    constexpr DWORD RESUME_FAILED = 0xFFFFFFFF;
    if (ResumeThread(Get()) == RESUME_FAILED) {
        return false;
    }
    std::ignore = m_body.release();
    return true;
}

bool Thread::Wait(DWORD milliseconds) const {
    return WaitForSingleObject(Get(), milliseconds) == WAIT_OBJECT_0;
}

void Thread::Terminate() {
    SuspendThread(Get());
    TerminateThread(Get(), 0);
}

}  // namespace oxel
