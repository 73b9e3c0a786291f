#include "utility/kitCommon/hash/HashContext.h"

#include <new>

#include "platform/Log.h"
#include "utility/kitCommon/hash/HashObject.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel {
namespace {

constexpr DWORD FIPS_ON = 1;

std::unique_ptr<HashObject> CreateHashObject(HashKind kind) try {
    switch (kind) {
        case HashKind::BuiltInMd5:
            return CreateBuiltInMd5();
        case HashKind::BuiltInSha1:
            return CreateBuiltInSha1();
        case HashKind::CryptoApiMd5:
            return IsWinCryptMd5Skipped() ? nullptr : CreateCryptoApiHash(MS_DEF_PROV_W, PROV_RSA_FULL, CALG_MD5);
        case HashKind::CryptoApiSha1:
            return CreateCryptoApiHash(MS_DEF_PROV_W, PROV_RSA_FULL, CALG_SHA1);
        case HashKind::CryptoApiSha256:
            return CreateCryptoApiHash(nullptr, PROV_RSA_AES, CALG_SHA_256);
    }
    return nullptr;
} catch (const std::bad_alloc&) {
    return nullptr;
}

}  // namespace

HashContext::HashContext() {
    if (!CreateHashImpl(*this, HashKind::CryptoApiSha1)) {
        CreateHashImpl(*this, HashKind::BuiltInSha1);
    }
}

HashContext::~HashContext() = default;

bool HashContext::Update(const void* data, std::uint32_t length) {
    return IsReady() && data != nullptr && length != 0 &&
           m_object->Update({static_cast<const std::uint8_t*>(data), length});
}

bool HashContext::Final(std::uint8_t* digest, std::uint32_t* digestLength) {
    return IsReady() && digest != nullptr && digestLength != nullptr && m_object->Final(digest, *digestLength);
}

std::optional<Sha1Digest> HashContext::Final() {
    Sha1Digest digest{};
    std::uint32_t length = sizeof(digest);
    return Final(digest.data(), &length) ? std::optional(digest) : std::nullopt;
}

bool CreateHashImpl(HashContext& context, HashKind kind) {
    std::unique_ptr<HashObject> object = CreateHashObject(kind);
    if (!object) {
        return false;
    }
    context.m_object = std::move(object);
    return true;
}

bool IsFipsEnabled() {
    DWORD setting = 0;
    if (!ReadHklmDWORD(setting, OXEL_REGISTRY_PATH, TEXT("FipsEnabled"))) {
        LOG_ERROR << "[openssl] failed to query reg FipsEnabled";
        return false;
    }
    return setting == FIPS_ON;
}

bool IsWinCryptMd5Skipped() {
    const bool skipped = IsFipsEnabled();
    LOG_TRACE << "[openssl] skip wincrypto md5 =" << skipped;
    return skipped;
}

}  // namespace oxel
