// The implementations behind `HashContext`.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <cstdint>
#include <memory>
#include <span>

namespace oxel {

class HashObject {
public:
    HashObject() = default;
    HashObject(const HashObject&) = delete;
    HashObject& operator=(const HashObject&) = delete;
    virtual ~HashObject() = default;

    virtual bool Update(std::span<const std::uint8_t> data) = 0;
    virtual bool Final(std::uint8_t* digest, std::uint32_t& digestLength) = 0;
};

// Their final step zero-fills a buffer that is too short for the digest, and fails.
std::unique_ptr<HashObject> CreateBuiltInMd5();
std::unique_ptr<HashObject> CreateBuiltInSha1();

/// Null when the provider, or the default one for a null name, is missing or does not offer the algorithm.
std::unique_ptr<HashObject> CreateCryptoApiHash(const WCHAR* providerName, DWORD providerType, ALG_ID algorithm);

}  // namespace oxel
