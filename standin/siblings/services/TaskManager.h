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

    /// Waits for the task that is running and raises no more. It must come before their handlers go away.
    void Stop() { m_thread = {}; }

private:
    using Clock = std::chrono::steady_clock;

    void Add(const TaskRecord& task);
    void RaiseTasks(const std::stop_token& stop);

    PluginInterfaceOrganizer& m_organizer;
    Subscriptions m_handlers;
    std::mutex m_mutex;
    std::condition_variable_any m_added;
    std::multimap<Clock::time_point, TaskRecord> m_tasks;
    std::jthread m_thread;
};

}  // namespace oxel::standin
