#include "utility/kitCommon/hash/HashObject.h"

namespace oxel {
namespace {

class CryptoApiHash final : public HashObject {
public:
    ~CryptoApiHash() override {
        if (m_hash != 0) {
            CryptDestroyHash(m_hash);
        }
        if (m_provider != 0) {
            CryptReleaseContext(m_provider, 0);
        }
    }

    bool Open(const WCHAR* providerName, DWORD providerType, ALG_ID algorithm) {
        return CryptAcquireContextW(&m_provider, nullptr, providerName, providerType, CRYPT_VERIFYCONTEXT) &&
               CryptCreateHash(m_provider, algorithm, 0, 0, &m_hash);
    }

    bool Update(std::span<const std::uint8_t> data) override {
        return CryptHashData(m_hash, data.data(), static_cast<DWORD>(data.size()), 0) != FALSE;
    }

    bool Final(std::uint8_t* digest, std::uint32_t& digestLength) override {
        DWORD length = digestLength;
        const bool finished = CryptGetHashParam(m_hash, HP_HASHVAL, digest, &length, 0) != FALSE;
        digestLength = length;
        return finished;
    }

private:
    HCRYPTPROV m_provider = 0;
    HCRYPTHASH m_hash = 0;
};

}  // namespace

std::unique_ptr<HashObject> CreateCryptoApiHash(const WCHAR* providerName, DWORD providerType, ALG_ID algorithm) {
    auto hash = std::make_unique<CryptoApiHash>();
    return hash->Open(providerName, providerType, algorithm) ? std::move(hash) : nullptr;
}

}  // namespace oxel
