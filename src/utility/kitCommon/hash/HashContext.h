// SHA-1 digests of files and buffers, through the CryptoAPI or, without it, the built-in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/abi/Digests.h"

namespace oxel {

enum class HashKind { BuiltInMd5, BuiltInSha1, CryptoApiMd5, CryptoApiSha1, CryptoApiSha256 };

class HashObject;

/// Computes one digest, on one thread. A context that is not ready fails every call.
class HashContext {
public:
    /// SHA-1.
    HashContext();
    HashContext(const HashContext&) = delete;
    HashContext& operator=(const HashContext&) = delete;
    ~HashContext();

    [[nodiscard]] bool IsReady() const { return m_object != nullptr; }

    /// False, with the digest unchanged, for no data.
    bool Update(const void* data, std::uint32_t length);

    /// `digestLength` gives the room in `digest`; the CryptoAPI kinds set it to the digest's size.
    bool Final(std::uint8_t* digest, std::uint32_t* digestLength);

    /// The same for a SHA-1 context.
    [[nodiscard]] std::optional<Sha1Digest> Final();

private:
    friend bool CreateHashImpl(HashContext& context, HashKind kind);

    std::unique_ptr<HashObject> m_object;
};

/// Starts the context afresh with that kind. A failure leaves it as it was.
bool CreateHashImpl(HashContext& context, HashKind kind);

/// Reads the product's FIPS setting from the registry, with every call.
bool IsFipsEnabled();

/// Whether the CryptoAPI's MD5 is refused.
bool IsWinCryptMd5Skipped();

}  // namespace oxel
