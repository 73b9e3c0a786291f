// The report sink: passes the module's progress and resource reports on to the listener.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "standin/siblings/ScanListener.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

class ReportSink final : public Sibling {
public:
    explicit ReportSink(ScanListener& listener) : m_listener(listener) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    void OnResourceReport(const OXEL_DataHandleWrapper& report) const;

    ScanListener& m_listener;
};

}  // namespace oxel::standin
