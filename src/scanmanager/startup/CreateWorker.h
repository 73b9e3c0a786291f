// Makes one of the scan manager's worker threads.
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "platform/abi/Status.h"

namespace oxel {

/// Returns what the worker's constructor says of itself. A worker that cannot be made at all is a failed start-up.
template <class Worker, class... Arguments>
Status CreateWorker(std::unique_ptr<Worker>& worker, Arguments&&... arguments) {
    try {
        Status status = OXEL_SUCCESS;
        worker = std::make_unique<Worker>(status, std::forward<Arguments>(arguments)...);
        return status;
    } catch (const std::exception&) {
        return OXEL_ERR_SCAN_MANAGER_INIT;
    }
}

}  // namespace oxel
