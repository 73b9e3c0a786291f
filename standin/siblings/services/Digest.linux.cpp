#include "standin/siblings/services/Digest.h"

#include <openssl/evp.h>

namespace oxel::standin {

bool Digest(DigestKind kind, std::span<const std::uint8_t> bytes, std::uint8_t* result) {
    const EVP_MD* const algorithm = kind == DigestKind::Md5    ? EVP_md5()
                                    : kind == DigestKind::Sha1 ? EVP_sha1()
                                                               : EVP_sha256();
    return EVP_Digest(bytes.data(), bytes.size(), result, nullptr, algorithm, nullptr) == 1;
}

}  // namespace oxel::standin
