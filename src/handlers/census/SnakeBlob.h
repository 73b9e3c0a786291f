// The feedback on a file that a census scan has detected: what the scan learnt about it, and its wire form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/WString.h"
#include "platform/abi/Digests.h"
#include "platform/abi/module/PluginModule.h"

namespace google::protobuf {
class MessageLite;
}

namespace oxel {
struct CobraQueueItem;
}

namespace oxel::scan {

enum class SignerState : std::int32_t { QueryFailed = -1, Unsigned = 0, Signed = 1 };

struct Signer {
    SignerState state = SignerState::Unsigned;
    WString name{};  ///< Of a signed file.
};

/// What no step of the scan has filled goes out as zero.
struct CensusFindings {
    std::uint32_t statValue = 0;  ///< The low half of the file's size.
    Sha1Digest sha1{};
    std::uint32_t prevalence = 0;
    std::uint32_t threshold = 0;
    Signer signer;
    ModuleVersion moduleVersion{};
    std::uint32_t patternVersion = 0;
};

/// Serves the scan of one file.
class CSnakeBlob {
public:
    CSnakeBlob(const CSnakeBlob&) = delete;
    CSnakeBlob& operator=(const CSnakeBlob&) = delete;
    virtual ~CSnakeBlob();

    // The receiver knows a blob by these two.
    [[nodiscard]] virtual const char* GetId() const = 0;
    [[nodiscard]] virtual std::uint32_t GetType() const = 0;

    [[nodiscard]] const WString& FilePath() const { return m_filePath; }

    /// Appends one item to the message.
    virtual void AddItem(const CensusFindings& findings) = 0;

    /// The number of bytes that `Serialize` writes.
    [[nodiscard]] std::size_t GetSize() const;
    [[nodiscard]] bool Serialize(std::span<std::byte> buffer) const;

protected:
    CSnakeBlob(WString filePath, std::unique_ptr<google::protobuf::MessageLite> message);

    template <class Type>
    Type& Message() {
        return static_cast<Type&>(*m_message);
    }

private:
    WString m_filePath;
    std::unique_ptr<google::protobuf::MessageLite> m_message;
};

/// Also names the detection beside which the file landed, and borrows it.
class CobraBlob final : public CSnakeBlob {
public:
    CobraBlob(WString filePath, const CobraQueueItem& detection);

    const char* GetId() const override { return "COBRA_001"; }
    std::uint32_t GetType() const override { return SCHEMA; }
    void AddItem(const CensusFindings& findings) override;

private:
    static constexpr std::uint32_t SCHEMA = 18;

    const CobraQueueItem& m_detection;
};

class ViperBlob final : public CSnakeBlob {
public:
    explicit ViperBlob(WString filePath);

    const char* GetId() const override { return "VIPER_001"; }
    std::uint32_t GetType() const override { return SCHEMA; }
    void AddItem(const CensusFindings& findings) override;

private:
    static constexpr std::uint32_t SCHEMA = 19;
};

}  // namespace oxel::scan
