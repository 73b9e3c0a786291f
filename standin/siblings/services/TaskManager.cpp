/*
 * Keeps tasks sorted by the moment they are due and raises them one after another on a worker
 * thread. Callers add tasks or request a stop under the mutex and then wake the worker, which lets
 * go of the mutex while a handler runs.
 */
#include "standin/siblings/services/TaskManager.h"

#include <algorithm>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/CommandRegistry.h"
#include "platform/abi/services/TaskManager.h"

namespace oxel::standin {

// The thread starts during construction and uses the other members at once, so it must stay the
// last one declared.
TaskManager::TaskManager(PluginInterfaceOrganizer& organizer)
    : m_organizer(organizer), m_handlers(organizer, MSG_ID_REGISTER_COMMAND_ID), m_thread([this] { RaiseTasks(); }) {}

TaskManager::~TaskManager() {
    Stop();
}

// A second call finds the thread joined and does nothing more. Tasks still queued are not raised.
// A handler must not call this, as the worker would then join itself.
void TaskManager::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_added.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

Status TaskManager::CallFunc(CommandId command, void* in, void* /*out*/) {
    switch (command) {
        case CMD_REGISTER_TASK_HANDLER:
            return m_handlers.Add(*static_cast<const OXEL_DataHandleWrapper*>(in));
        case CMD_ADD_TASK:
            Add(*static_cast<const TaskRecord*>(in));
            return OXEL_SUCCESS;
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

void TaskManager::Add(const TaskRecord& task) {
    TaskRecord copy = task;
    copy.message = task.message.Duplicate();  // it moves to another thread
    // A negative due time is a delay in ticks: -50 means 50 ticks from now. Zero or a positive
    // value gives no delay.
    const TaskTicks delay(-std::min<std::int64_t>(task.dueTime, 0));
    const std::lock_guard lock(m_mutex);
    m_tasks.emplace(Clock::now() + delay, std::move(copy));
    m_added.notify_one();
}

void TaskManager::RaiseTasks() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_added.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        if (m_stopping) {
            return;
        }
        if (const Clock::time_point due = m_tasks.begin()->first; due > Clock::now()) {
            // Wakes early for a stop or for a new task that is due sooner. The map cannot be empty
            // here, because only this thread takes tasks out.
            m_added.wait_until(lock, due, [&] { return m_stopping || m_tasks.begin()->first < due; });
            continue;
        }
        TaskRecord task = std::move(m_tasks.extract(m_tasks.begin()).mapped());
        // Unlocked so that a handler can add further tasks; the task has already left the map and
        // belongs to this thread.
        lock.unlock();
        // Rescans have no registered handler: they belong to the manual-scan flow. Nobody waits for a task's status.
        std::ignore =
            task.IsRescan()
                ? PluginInterfaceClass(&m_organizer, ID_INTERFACE_MANUAL_SCAN_FLOW).CallFunc(task.command, &task)
                : m_handlers.Deliver(task.command, task.command, &task, nullptr);
        lock.lock();
    }
}

}  // namespace oxel::standin
