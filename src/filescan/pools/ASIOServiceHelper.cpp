// Asio comes first: it brings <winsock2.h>, which must precede <windows.h>, or the latter brings the older
// <winsock.h> that clashes with it.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "filescan/pools/ASIOServiceHelper.h"

#include <boost/thread/thread.hpp>
#include <exception>
#include <tuple>
#include <utility>

#include "platform/Log.h"
#include "utility/kitCommon/thread/RunGuarded.h"

namespace oxel {
namespace {

constexpr std::uint32_t DEFAULT_WORKER_COUNT = 2;
constexpr std::uint32_t MAX_WORKER_COUNT = 16;
constexpr int MAX_RUNS_PER_WORKER = 3;

}  // namespace

// For example, 16 gives 16, while 0 and 17 both give 2: a count above the limit falls back to the
// default and is not cut to the maximum.
std::uint32_t WorkerCountFor(std::uint32_t configured) {
    return configured == 0 || configured > MAX_WORKER_COUNT ? DEFAULT_WORKER_COUNT : configured;
}

struct CASIOServiceBase::Service {
    boost::asio::io_context queue;
    /// Keeps the workers waiting while the queue is empty.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::optional<boost::thread_group> workers;
};

CASIOServiceBase::CASIOServiceBase(std::uint32_t threadCount)
    : m_service(std::make_unique<Service>()), m_threadCount(threadCount), m_parentThreadId(GetCurrentThreadId()) {}

CASIOServiceBase::~CASIOServiceBase() = default;

Status CASIOServiceBase::Start(const std::function<void()>& threadProc, int priority) {
    // The work guard comes before the first thread; without it a worker could find the queue
    // empty, and its run would return at once.
    m_service->work.emplace(m_service->queue.get_executor());
    try {
        m_service->workers.emplace();
    } catch (const std::exception&) {
        LOG_ERROR << "create thread group fail.";
        std::ignore = Stop();
        return OXEL_ERR_INIT_FAILED;
    }
    try {
        for (std::uint32_t i = 0; i < m_threadCount; ++i) {
            m_service->workers->create_thread([threadProc, priority] {
                SetThreadPriority(GetCurrentThread(), priority);
                threadProc();
            });
        }
    } catch (const std::exception&) {
        LOG_ERROR << "create thread fail.";
        std::ignore = Stop();
        return OXEL_ERR_INIT_FAILED;
    }
    return OXEL_SUCCESS;
}

Status CASIOServiceBase::Stop() {
    // Letting go of the guard allows run to return once the queue is empty; if join_all came
    // first, it would wait forever. A second call finds no workers and skips the join.
    m_service->work.reset();
    if (m_service->workers) {
        m_service->workers->join_all();
    }
    // An io_context that ran out of work stays stopped, so without this the workers of the next
    // Start would return immediately. It must not happen while a worker is still in run, hence
    // after the join.
    m_service->queue.restart();
    m_service->workers.reset();
    return OXEL_SUCCESS;
}

void CASIOServiceBase::Post(std::function<void()> handler) {
    boost::asio::post(m_service->queue,
                      [handler = std::move(handler)] { RunGuarded("A task of a scan pool", handler); });
}

void CASIOServiceBase::Serve(const WorkerTexts& texts) {
    // A run without an error means that the pool is stopping and the worker is done. After an
    // error the worker serves the queue again, and it leaves after the third failed run.
    for (int run = 0; run < MAX_RUNS_PER_WORKER; ++run) {
        LOG_TRACE << texts.started << " thread id:" << GetCurrentThreadId() << " parent thread id:" << m_parentThreadId;
        boost::system::error_code error;
        m_service->queue.run(error);
        if (!error) {
            LOG_TRACE << texts.stopped << " value:" << error.value() << " message:" << error.message();
            return;
        }
        LOG_ERROR << texts.failed << " value:" << error.value() << " message:" << error.message();
    }
}

// Does not wait for a slot; a caller that must keep to the limit waits on SlotFreeEvent
// beforehand. With a limit of 4, the fourth Place resets m_slotFree, and the release that takes
// the count from 4 to 3 sets it again.
CASIOServiceHelper::Place::Place(CASIOServiceHelper& pool) : m_pool(pool) {
    const std::scoped_lock lock(m_pool.m_lock);
    m_pool.m_idle.Reset();
    if (++m_pool.m_pending >= m_pool.m_slotLimit) {
        m_pool.m_slotFree.Reset();
    }
}

CASIOServiceHelper::Place::~Place() {
    const std::scoped_lock lock(m_pool.m_lock);
    m_pool.m_slotFree.Set();
    if (--m_pool.m_pending == 0) {
        m_pool.m_idle.Set();
    }
}

CASIOServiceHelper::CASIOServiceHelper(std::uint32_t threadCount, std::uint32_t slotLimit,
                                       std::optional<Requester> requester)
    : CASIOServiceBase(threadCount), m_slotLimit(slotLimit), m_requester(requester) {}

// The base destructor does not stop the pool. The join has to happen here, because the workers run
// a member of this class and finishing tasks release Places that use m_lock and the events.
CASIOServiceHelper::~CASIOServiceHelper() {
    std::ignore = Stop();
}

Status CASIOServiceHelper::Init(int priority) {
    if (const Status status = Start([this] { ManualScanThreadProc(); }, priority); Failed(status)) {
        return status;
    }
    if (!CreateEvents()) {
        LOG_ERROR << "create event fail. err:" << GetLastError();
        std::ignore = Stop();
        m_idle = {};
        m_slotFree = {};
        return OXEL_ERR_INIT_FAILED;
    }
    return OXEL_SUCCESS;
}

bool CASIOServiceHelper::CreateEvents() {
    // With no task in flight both conditions hold, so both events start signalled. Manual reset
    // keeps them so across waits until a Place changes them.
    for (Event* event : {&m_idle, &m_slotFree}) {
        *event = Event(Event::Kind::ManualReset, Event::State::Signalled);
        if (!*event) {
            return false;
        }
    }
    return true;
}

void CASIOServiceHelper::ManualScanThreadProc() {
    // Impersonation belongs to a thread, so each worker takes it on for itself and keeps it until
    // Serve returns.
    const RequesterScope asRequester(m_requester, START_SCAN_REVERT_FAILURE);
    Serve({.started = "this is multi-thread manual scan scanning thread.",
           .stopped = "ios working thread stops.",
           .failed = "ios working thread stops with error."});
}

CASIOServiceRealtimeAsyncScanActionHelper::~CASIOServiceRealtimeAsyncScanActionHelper() {
    std::ignore = Stop();
}

Status CASIOServiceRealtimeAsyncScanActionHelper::Init() {
    return Start([this] { ThreadProc(); }, THREAD_PRIORITY_NORMAL);
}

// Takes on no requester: a job finds its own in CASIORealtimeFileScanHandler::Act.
void CASIOServiceRealtimeAsyncScanActionHelper::ThreadProc() {
    Serve({.started = "[AsyncRealtime] this is realtime asynchronous scan/action thread.",
           .stopped = "[AsyncRealtime] ios working thread stops.",
           .failed = "[AsyncRealtime] ios working thread stops with error."});
}

}  // namespace oxel
