// The scoped owner of one scan context of the virus-scan engine, shared by every handler that scans through it.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

/// What differs between the handlers' contexts, apart from their options and callbacks.
struct EngineContextProfile {
    /// What stands before "InitKora(): " and "DeInitKora(): " in the line that logs a failed engine call.
    std::string_view owner;
    /// Logged in place of that line when the context cannot be opened.
    std::string_view openFailureText;
    /// The engine is told to close the context even when it gave no handle for it.
    bool closesNullHandle = false;
};

/// One function to register with a context.
template <typename Function>
struct EngineCallback {
    CommandId command = 0;
    Function function = nullptr;
    std::string_view failureText;  ///< Logged in place of the usual line when the engine refuses it.
};
template <typename Function, typename... Text>
EngineCallback(CommandId, Function, Text...) -> EngineCallback<Function>;

/// The options that every scanning context has: whose it is.
[[nodiscard]] KoraContextOptions BasicContextOptions(const ScanControl& control);

/// The basic options, and those that follow from the request's flags and command.
[[nodiscard]] KoraContextOptions RequestContextOptions(const ScanControl& control);

/// Closes its context on every path, also one that was opened only halfway. Without an acquired engine it sends
/// nothing and succeeds; the scan command that follows is then the one to fail.
class EngineContext {
public:
    EngineContext(const PluginInterfaceClass* engine, const EngineContextProfile& profile)
        : m_engine(engine), m_profile(profile) {}
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;
    ~EngineContext() { std::ignore = Close(); }

    /// Opens the context and registers the callbacks in order. The first failure is logged and returned.
    template <typename... Functions>
    Status Open(const KoraContextOptions& options, const EngineCallback<Functions>&... callbacks) {
        const Status status = Initialize(options);
        return Failed(status) ? status : Register(callbacks...);
    }

    /// Registers further callbacks, in the same way.
    template <typename... Functions>
    Status Register(const EngineCallback<Functions>&... callbacks) {
        Status status = OXEL_SUCCESS;
        std::ignore = (Succeeded(status = RegisterOne(callbacks)) && ...);
        return status;
    }

    /// Until the context is closed, a stop of this scan is forwarded to the virus-scan engine.
    void ReceiveStopsOf(ScanControl& control);

    /// A failure is logged. Closing again does nothing and succeeds.
    Status Close();

    /// Closes the context; a failed scan's status wins over the status of closing.
    Status CloseAfter(Status scanStatus);

    /// 0 until the engine has given one.
    [[nodiscard]] KoraContext Handle() const { return m_reply.context; }
    [[nodiscard]] std::uint8_t ContextFlag() const { return m_reply.contextFlag; }

private:
    Status Initialize(const KoraContextOptions& options);

    template <typename Function>
    Status RegisterOne(const EngineCallback<Function>& callback) {
        const KoraCallbackRegistration<Function> registration{Handle(), callback.function};
        return SendRegistration(callback.command, &registration, callback.failureText);
    }

    Status SendRegistration(CommandId command, const void* registration, std::string_view failureText) const;
    Status Send(CommandId command, const void* in, void* out, const Status& answer) const;
    void LogFailure(std::string_view operation, CommandId command, std::string_view text, Status status) const;

    const PluginInterfaceClass* m_engine;
    EngineContextProfile m_profile;
    KoraContextReply m_reply;
    bool m_mustClose = false;
    ScanControl* m_stoppableScan = nullptr;
};

/// An engine command has two statuses: that of the call, and the answer in its out block, which a call that never got
/// through leaves as it was. The answer holds, unless only the call failed.
constexpr Status EngineStatus(Status call, Status answer) {
    return Failed(call) && Succeeded(answer) ? call : answer;
}

}  // namespace oxel
