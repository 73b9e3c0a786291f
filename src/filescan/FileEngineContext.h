// The engine context of a file scan: its options and callbacks.
#pragma once

#include "callbacks/EngineContext.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Closed by `DeInitKora` or by its destructor, also after a failed `InitKora`.
class FileEngineContext {
public:
    explicit FileEngineContext(ParamStartScan& param);

    /// Opens the scan's own context, and notes it and the item's snare-gate verdict in the parameter.
    Status InitKora();

    /// Opens a further context for a pool worker. It leaves the parameter alone, which all the workers share.
    Status InitKoraForWorker();

    Status DeInitKora() { return m_context.Close(); }

    /// Closes the context; a failed scan's status wins over the status of closing.
    Status DeInitKoraAfter(Status scanStatus) { return m_context.CloseAfter(scanStatus); }

    [[nodiscard]] KoraContext Handle() const { return m_context.Handle(); }

private:
    Status Open(const KoraContextOptions& options);

    ParamStartScan& m_param;
    EngineContext m_context;
};

}  // namespace oxel
