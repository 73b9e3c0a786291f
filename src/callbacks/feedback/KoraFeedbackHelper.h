// The steps of one engine feedback: building its blob, dumping a process, and the calls to the action manager.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "callbacks/feedback/ByteBuffer.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/engines/KoraCallbacks.h"

namespace oxel {

struct ParamStartScan;

/// Tells the back end which kind of scan a feedback comes from.
enum class FeedbackSchema : std::uint32_t {
    Realtime = 0,
    Manual = 1,
    Memory = 14,
};

/// What goes with the blob.
enum class FeedbackType : std::uint32_t {
    BlobOnly = 0,
    WithFile = 1,
    WithFileAndDump = 2,
};

class IKoraFeedbackHelperInterface {
public:
    [[nodiscard]] virtual const KoraFeedbackControlBlock& GetFbcb() const = 0;
    [[nodiscard]] virtual bool HasGenericFeedbackBlob() const = 0;

    /// Reserves room for the whole blob.
    virtual Status InitGpbInnerBuffer(ByteBuffer& blob, bool withProcInfo) const = 0;

    // Each appends all of its part, or nothing.
    virtual Status AppendKoraFbBlob(ByteBuffer& blob) const = 0;
    virtual Status AppendGenericFeedbackBlob(ByteBuffer& blob) const = 0;
    virtual Status AppendProcInfo(ByteBuffer& blob, std::uint32_t processId) const = 0;

    /// Up to `limit` bytes of the process's main module. A failure leaves `dump` empty.
    virtual Status GetProcMemDump(std::uint32_t processId, std::uint32_t limit,
                                  std::vector<std::uint8_t>& dump) const = 0;

    /// The size, in bytes, of the largest file or dump that may be sent.
    virtual Status GetFeedbackLimit(std::uint32_t& limit) const = 0;

    virtual Status SendKoraFeedback(ByteView blob, FeedbackSchema schema, FeedbackType type, ByteView dump) const = 0;

protected:
    ~IKoraFeedbackHelperInterface() = default;
};

/// Lives within one feedback callback, and borrows all that it is given.
class KoraFeedbackHelper final : public IKoraFeedbackHelperInterface {
public:
    /// `limitOverride` takes the place of the action manager's limit.
    KoraFeedbackHelper(const PluginInterfaceClass& systemInfo, const ParamStartScan& param,
                       const KoraFeedbackControlBlock& request, std::optional<std::uint32_t> limitOverride)
        : m_systemInfo(systemInfo), m_param(param), m_request(request), m_limitOverride(limitOverride) {}

    const KoraFeedbackControlBlock& GetFbcb() const override { return m_request; }
    bool HasGenericFeedbackBlob() const override;
    Status InitGpbInnerBuffer(ByteBuffer& blob, bool withProcInfo) const override;
    Status AppendKoraFbBlob(ByteBuffer& blob) const override;
    Status AppendGenericFeedbackBlob(ByteBuffer& blob) const override;
    Status AppendProcInfo(ByteBuffer& blob, std::uint32_t processId) const override;
    Status GetProcMemDump(std::uint32_t processId, std::uint32_t limit, std::vector<std::uint8_t>& dump) const override;
    Status GetFeedbackLimit(std::uint32_t& limit) const override;
    Status SendKoraFeedback(ByteView blob, FeedbackSchema schema, FeedbackType type, ByteView dump) const override;

private:
    Status SendBlob(ByteView blob, FeedbackSchema schema, const WCHAR* filePath) const;
    Status SendWithDump(ByteView blob, FeedbackSchema schema, ByteView dump) const;

    const PluginInterfaceClass& m_systemInfo;
    const ParamStartScan& m_param;
    const KoraFeedbackControlBlock& m_request;
    std::optional<std::uint32_t> m_limitOverride;
};

}  // namespace oxel
