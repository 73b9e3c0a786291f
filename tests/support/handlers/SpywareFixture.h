// The module with a spyware engine, whose events a test sends.
#pragma once

#include "platform/abi/engines/PeloEngine.h"
#include "support/ScanFixture.h"

namespace oxel::test {

inline PeloScanItem ItemOf(WStringView threat, std::uint32_t scanner, WStringView location, Status result = {}) {
    // Fields that are not named here are value-initialised, so an item differs from an empty one
    // only by these arguments.
    PeloScanItem item{.ScannerId = PeloScanner{scanner}, .ResultStatus = result};
    SetFieldText(item.CompanyName, threat);
    SetFieldText(item.Location, location);
    return item;
}

class SpywareFixture : public ScanFixture {
protected:
    SpywareFixture() {
        // The context arrives with this command and the callback with the next one; an event can
        // be sent only when both have been received.
        Pelo().On<PeloInitRequest>(PELO_INIT_SCAN_CONTEXT, [this](PeloInitRequest& request) {
            m_context = request.context;
            return OXEL_SUCCESS;
        });
        Pelo().On<SpywareProcCallback>(PELO_SET_SCAN_CALLBACK, [this](SpywareProcCallback& callback) {
            // Only the address is kept, so the module's callback object must live until the last
            // event has been sent.
            m_callback = &callback;
            return OXEL_SUCCESS;
        });
        SetVersion(PELO_GET_ENGINE_INFO, TEXT("6.2.4008"));
        SetVersion(PELO_GET_PATTERN_INFO, TEXT("14.17"));
        SetActions(3, 3);
    }

    ScriptedSibling& Pelo() { return Script(ID_INTERFACE_PELO_ENGINE); }

    void SetVersion(CommandId command, WStringView text) {
        Pelo().On<PeloVersionText>(command, [text](PeloVersionText& version) {
            SetFieldText(version.text, text);
            return OXEL_SUCCESS;
        });
    }

    void SetActions(std::int32_t spyware, std::int32_t cookie) {
        Config().Set(OXEL_CFG_SPYWARE_ACTION, spyware);
        Config().Set(OXEL_CFG_COOKIE_ACTION, cookie);
    }

    // The item is a copy that lives for this call alone, so a pointer kept into it dangles
    // afterwards.
    void Send(std::uint32_t event, auto item) { m_callback->Callback(PeloEvent{event}, {}, 0, &item, m_context); }
    void SendProgress(std::uint32_t event, std::uint32_t scanner = 0, std::uint32_t percent = 0) {
        // Progress events have no item, hence the null pointer.
        m_callback->Callback(PeloEvent{event}, PeloScanner{scanner}, percent, nullptr, m_context);
    }

private:
    // Null until the module has registered its callback; `Send` and `SendProgress` dereference it
    // unchecked.
    SpywareProcCallback* m_callback = nullptr;
    PeloCallbackContext* m_context = nullptr;
};

}  // namespace oxel::test
