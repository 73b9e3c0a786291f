// CryptoAPI hashing, on OpenSSL.

#include <openssl/evp.h>
#include <wincrypt.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/HandleTable.h"

using namespace oxel::standin;

namespace {

// The type is kept because it decides which algorithms CryptCreateHash offers.
struct Provider final : KernelObject {
    explicit Provider(DWORD providerType) : type(providerType) {}

    const DWORD type;
};

struct Hash final : KernelObject {
    // The context is null when OpenSSL cannot allocate it, so CryptCreateHash checks it before
    // use.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    std::vector<BYTE> digest;  ///< Empty until the hash is finished.
};

/// Each is fetched once, because fetching takes a process-wide lock.
const EVP_MD* FindAlgorithm(ALG_ID algorithm, DWORD providerType) {
    static const EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static const EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static const EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // A null result stands both for an algorithm that is not offered and for one that OpenSSL
    // could not fetch. The caller reports NTE_BAD_ALGID for either.
    switch (algorithm) {
        case CALG_MD5:
            return md5;
        case CALG_SHA1:
            return sha1;
        case CALG_SHA_256:
            // The same algorithm is refused or granted depending on the provider: PROV_RSA_FULL
            // has no SHA-256.
            return providerType == PROV_RSA_AES ? sha256 : nullptr;
        default:
            return nullptr;
    }
}

// CryptoAPI handles are integers, but they live in the same table as the other handles, so they
// are converted on the way in and out.
HANDLE AsHandle(ULONG_PTR value) {
    return reinterpret_cast<HANDLE>(value);
}

BOOL HandOut(std::shared_ptr<KernelObject> object, ULONG_PTR* handle) {
    *handle = reinterpret_cast<ULONG_PTR>(AddHandle(std::move(object)));
    return *handle != 0;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* provider, const WCHAR* container, const WCHAR* name, DWORD type, DWORD flags) {
    if (FaultInjected(__func__, oxel::ViewOrEmpty(name))) {
        return FALSE;
    }
    if (type != PROV_RSA_FULL && type != PROV_RSA_AES) {
        return Fail(NTE_PROV_TYPE_NOT_DEF);
    }
    // A provider may be left unnamed. The one name accepted goes with PROV_RSA_FULL, and its case
    // does not matter.
    if (name && (type != PROV_RSA_FULL || _wcsicmp(name, MS_DEF_PROV_W) != 0)) {
        return Fail(NTE_KEYSET_NOT_DEF);
    }
    // There are no key containers, so the caller must ask for a context without one.
    if (container || flags != CRYPT_VERIFYCONTEXT) {
        return Fail(NTE_BAD_KEYSET);
    }
    return HandOut(std::make_shared<Provider>(type), provider);
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD) {
    return RemoveHandleOf<Provider>(AsHandle(provider));
}

BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY, DWORD, HCRYPTHASH* hash) {
    const auto source = ObjectOf<Provider>(AsHandle(provider));
    if (!source || FaultInjected(__func__)) {
        return FALSE;
    }
    const EVP_MD* implementation = FindAlgorithm(algorithm, source->type);
    if (!implementation) {
        return Fail(NTE_BAD_ALGID);
    }
    // The hash keeps no reference to its provider, so it stays usable after the provider is
    // released.
    const auto object = std::make_shared<Hash>();
    if (!object->context || EVP_DigestInit_ex(object->context.get(), implementation, nullptr) != 1) {
        return Fail(NTE_FAIL);
    }
    return HandOut(object, hash);
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD) {
    const auto object = ObjectOf<Hash>(AsHandle(hash));
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    // Once the digest has been read, the OpenSSL context is finished and can take no more data.
    if (!object->digest.empty()) {
        return Fail(NTE_BAD_HASH_STATE);
    }
    return EVP_DigestUpdate(object->context.get(), data, length) == 1 ? TRUE : Fail(NTE_FAIL);
}

BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD parameter, BYTE* data, DWORD* length, DWORD) {
    const auto object = ObjectOf<Hash>(AsHandle(hash));
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    if (parameter != HP_HASHVAL) {
        return Fail(NTE_BAD_TYPE);
    }
    // The length is replaced by the digest's size before anything else, 32 for SHA-256. Asking
    // with null data or with too small a buffer does not finish the hash, so more data can still
    // be added afterwards.
    const DWORD capacity = std::exchange(*length, static_cast<DWORD>(EVP_MD_CTX_get_size(object->context.get())));
    if (!data) {
        return TRUE;
    }
    if (capacity < *length) {
        return Fail(ERROR_MORE_DATA);
    }
    // OpenSSL can finish a context just once. The first read does that and keeps the digest, and
    // later reads are served from the copy.
    if (object->digest.empty()) {
        if (EVP_DigestFinal_ex(object->context.get(), data, nullptr) != 1) {
            return Fail(NTE_FAIL);
        }
        object->digest.assign(data, data + *length);
    }
    std::ranges::copy(object->digest, data);
    return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
    return RemoveHandleOf<Hash>(AsHandle(hash));
}
