#include "standin/siblings/services/Digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace oxel::standin {
namespace {

/// Closes the hash on every path.
struct HashOwner {
    BCRYPT_HASH_HANDLE handle = nullptr;
    HashOwner() = default;
    HashOwner(const HashOwner&) = delete;
    HashOwner& operator=(const HashOwner&) = delete;
    ~HashOwner() {
        if (handle != nullptr) {
            BCryptDestroyHash(handle);
        }
    }
};

/// Opened once, and shared by every thread: the providers' handles are free-threaded.
BCRYPT_ALG_HANDLE Provider(DigestKind kind) {
    const auto open = [](const wchar_t* name) {
        BCRYPT_ALG_HANDLE provider = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, name, nullptr, 0)) ? provider : nullptr;
    };
    static const BCRYPT_ALG_HANDLE md5 = open(BCRYPT_MD5_ALGORITHM);
    static const BCRYPT_ALG_HANDLE sha1 = open(BCRYPT_SHA1_ALGORITHM);
    static const BCRYPT_ALG_HANDLE sha256 = open(BCRYPT_SHA256_ALGORITHM);
    return kind == DigestKind::Md5 ? md5 : kind == DigestKind::Sha1 ? sha1 : sha256;
}

constexpr ULONG DigestLength(DigestKind kind) {
    return kind == DigestKind::Md5 ? 16 : kind == DigestKind::Sha1 ? 20 : 32;
}

}  // namespace

bool Digest(DigestKind kind, std::span<const std::uint8_t> bytes, std::uint8_t* result) {
    const BCRYPT_ALG_HANDLE provider = Provider(kind);
    HashOwner hash;
    if (provider == nullptr || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash.handle, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ULONG piece =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash.handle, const_cast<PUCHAR>(bytes.data() + done), piece, 0))) {
            return false;
        }
        done += piece;
    }
    return BCRYPT_SUCCESS(BCryptFinishHash(hash.handle, result, DigestLength(kind), 0));
}

}  // namespace oxel::standin
