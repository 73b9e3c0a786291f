// Reads and stores settings: register variables key by key, and one call to the configuration service fills them all.
//
//     ConfigResult<uint32_t> limit{DEFAULT_LIMIT};
//     helper.Query(OXEL_CFG_SOME_LIMIT, limit);
//     if (Succeeded(helper.Submit()) && limit.Delivered()) ...
#pragma once

#include <memory>
#include <vector>

#include "platform/PluginInterfaceClass.h"
#include "platform/config/ConfigBatchCommands.h"

namespace oxel {

/// A queried setting and how the query went. The value keeps its preset unless it is delivered.
template <ConfigType T>
struct ConfigResult {
    T value{};
    Status status = OXEL_ERR_FAIL;

    bool Delivered() const { return Succeeded(status); }
};

/// Lives on one thread for one exchange. Registered variables must outlive Submit. Nothing is logged here.
class OXEL_ConfigHelper {
public:
    /// For system-wide settings. When `status` is a failure there is no batch, and every operation fails.
    OXEL_ConfigHelper(PluginInterfaceOrganizer* organizer, Status& status)
        : OXEL_ConfigHelper(organizer, {}, ConfigMode::System, status) {}
    OXEL_ConfigHelper(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header, ConfigMode mode,
                      Status& status);

    /// Submit writes the key's status, and on success its value. Preset both: a failed exchange writes neither.
    template <ConfigType T>
    Status AddQuery(uint32_t key, T& value, Status& status) {
        return Add(CONFIG_COMMAND_QUERY, &value, {key, &status, &DeliverValue<T>, &value});
    }

    /// AddQuery for callers that only ask afterwards whether the value came.
    template <ConfigType T>
    void Query(uint32_t key, ConfigResult<T>& result) {
        if (const Status added = AddQuery(key, result.value, result.status); Failed(added)) {
            result.status = added;
        }
    }

    /// The value is taken now; Submit writes the service's result for the key.
    template <ConfigType T>
    Status AddSubmit(uint32_t key, const T& value, Status& status) {
        return Add(CONFIG_COMMAND_SUBMIT, &value, {key, &status, &DeliverStatus<T>, nullptr});
    }

    /// Sends the batch and delivers the reply. Success says only that the service answered; each key has its status.
    Status Submit();
    /// Delivers a reply that the caller obtained itself.
    Status ApplyReply(const OXEL_DataHandleWrapper& reply);
    /// Forgets the keys and their variables; the header and the mode stay.
    Status Reset();

private:
    struct ConfigPendingResult {
        uint32_t key;
        Status* status;
        Status (*deliver)(const CConfigBatchCommands& reply, const ConfigPendingResult& pending);
        void* variable;
    };

    template <class T>
    static Status DeliverValue(const CConfigBatchCommands& reply, const ConfigPendingResult& pending) {
        return reply.Get(pending.key, *static_cast<T*>(pending.variable));
    }

    template <class T>
    static Status DeliverStatus(const CConfigBatchCommands& reply, const ConfigPendingResult& pending) {
        T scratch{};
        return reply.Get(pending.key, scratch);
    }

    Status StartBatch(const ScanRequestHeader& header, ConfigMode mode);
    Status Add(ConfigCommandType type, ConfigSource value, const ConfigPendingResult& pending);

    std::vector<ConfigPendingResult> m_pending;
    PluginInterfaceOrganizer* m_organizer;
    std::unique_ptr<CConfigBatchCommands> m_batch;
    bool m_queryOnly = true;
};

}  // namespace oxel
