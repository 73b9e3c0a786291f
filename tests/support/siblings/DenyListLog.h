// The deny-list commands that the raw file access receives, as lines that read well in an expectation.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/services/Lfa.h"
#include "standin/portable/Text.h"
#include "support/siblings/ScriptedSibling.h"

namespace oxel::test {

/// "event +C:\a" is an insertion, "async -C:\a" an erasure and "event off" a switch. Other commands are refused, so
/// files are opened by plain Windows calls.
class DenyListLog {
public:
    explicit DenyListLog(ScriptedSibling& lfa) {
        lfa.AnswerOthers(OXEL_ERR_UNSUPPORTED_COMMAND);
        Listen(lfa, 44225, " +");
        Listen(lfa, 44226, " -");
        Listen(lfa, 44227, " off");
    }

    /// The lines since the last call.
    std::vector<std::string> Take() {
        const std::lock_guard lock(m_shared->mutex);
        return std::exchange(m_shared->lines, {});
    }

private:
    /// The scripts keep it too: the lists are switched off when the module is unloaded, after the test.
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> lines;
    };

    void Listen(ScriptedSibling& lfa, CommandId command, const char* verb) {
        lfa.On<DenyRecord>(command, [shared = m_shared, verb](const DenyRecord& record) {
            const std::lock_guard lock(shared->mutex);
            shared->lines.push_back(std::string(record.asyncList ? "async" : "") + (record.eventList ? "event" : "") +
                                    verb + portable::ToUtf8(ViewOrEmpty(record.path)));
            return OXEL_SUCCESS;
        });
    }

    const std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace oxel::test
