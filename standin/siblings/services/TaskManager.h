// The task manager: raises each task when it is due, one at a time, on a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/abi/module/TaskRecord.h"
#include "standin/siblings/Sibling.h"
#include "standin/siblings/services/Subscriptions.h"

namespace oxel::standin {

class TaskManager final : public Sibling {
public:
    explicit TaskManager(PluginInterfaceOrganizer& organizer);

    Status CallFunc(CommandId command, void* in, void* out) override;

    ~TaskManager() override;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    /// Waits for the task that is running and raises no more. It must come before their handlers go away.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;

    void Add(const TaskRecord& task);
    void RaiseTasks();

    PluginInterfaceOrganizer& m_organizer;
    Subscriptions m_handlers;
    std::mutex m_mutex;
    // Not the stop-token waits of std::condition_variable_any: built with mingw's runtime and run under Wine, a thread
    // stopped in them now and then never woke, about once in some thousand stops. So a flag under the mutex.
    std::condition_variable m_added;
    bool m_stopping = false;
    std::multimap<Clock::time_point, TaskRecord> m_tasks;
    std::thread m_thread;
};

}  // namespace oxel::standin
