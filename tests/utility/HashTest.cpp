#include <windows.h>

#include <wincrypt.h>

#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/Text.h"
#include "utility/kitCommon/hash/HashContext.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel::test {
namespace {

using standin::ScopedFault;
using Hash = Fixture;

constexpr std::string_view SHA1_OF_ABC = "a9993e364706816aba3e25717850c26c9cd0d89d";

/// Feeds the text in two pieces.
std::string HexDigest(HashKind kind, std::string_view text, std::uint32_t digestSize) {
    HashContext context;
    EXPECT_TRUE(CreateHashImpl(context, kind));
    for (const std::string_view piece : {text.substr(0, text.size() / 3), text.substr(text.size() / 3)}) {
        EXPECT_EQ(context.Update(piece.data(), static_cast<std::uint32_t>(piece.size())), !piece.empty());
    }
    std::vector<std::uint8_t> digest(digestSize);
    EXPECT_TRUE(context.Final(digest.data(), &digestSize));
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
    }
    return hex;
}

TEST_F(Hash, EveryKindGivesThePublishedDigests) {
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (const HashKind md5 : {HashKind::BuiltInMd5, HashKind::CryptoApiMd5}) {
        EXPECT_EQ(HexDigest(md5, "", 16), "d41d8cd98f00b204e9800998ecf8427e");
        EXPECT_EQ(HexDigest(md5, "abc", 16), "900150983cd24fb0d6963f7d28e17f72");
    }
    for (const HashKind sha1 : {HashKind::BuiltInSha1, HashKind::CryptoApiSha1}) {
        EXPECT_EQ(HexDigest(sha1, "abc", 20), SHA1_OF_ABC);
        EXPECT_EQ(HexDigest(sha1, twoBlocks, 20), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    }
    EXPECT_EQ(HexDigest(HashKind::CryptoApiSha256, "abc", 32),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Hash, BuiltInCodeAgreesWithTheCryptoApiAcrossBlockBoundaries) {
    for (std::string text; text.size() < 200; text += static_cast<char>(text.size() * 37)) {
        ASSERT_EQ(HexDigest(HashKind::BuiltInMd5, text, 16), HexDigest(HashKind::CryptoApiMd5, text, 16));
        ASSERT_EQ(HexDigest(HashKind::BuiltInSha1, text, 20), HexDigest(HashKind::CryptoApiSha1, text, 20));
    }
}

TEST_F(Hash, WithoutTheCryptoApiTheBuiltInSha1StepsInAndNothingLeaks) {
    const HandleCount handles;
    const auto expectBuiltInSha1 = [&] {
        HashContext context;
        EXPECT_EQ(handles.LeftOpen(), 0) << handles.DescribeOpened();
        EXPECT_TRUE(context.Update("abc", 3));
        std::string hex;
        DigestToHex(context.Final().value().data(), hex);
        EXPECT_EQ(hex, SHA1_OF_ABC);
    };
    for (const char* call : {"CryptAcquireContextW", "CryptCreateHash"}) {
        const ScopedFault fault(call, NTE_FAIL);
        expectBuiltInSha1();
        EXPECT_EQ(fault.Hits(), 1U);
    }
    if (!HasStandin()) {
        // Windows finds its providers in the registry: without them it gives no context at all.
        RegKey microsoft;
        ASSERT_EQ(microsoft.Open(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Microsoft"), KEY_ALL_ACCESS), 0);
        ASSERT_EQ(microsoft.DeleteKeyRecursive(TEXT("Cryptography")), 0);
        ASSERT_EQ(microsoft.Close(), 0);  // The test's own, which is not the hash's to leave.
        HCRYPTPROV provider = 0;
        ASSERT_FALSE(CryptAcquireContextW(&provider, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
        expectBuiltInSha1();
    }
}

TEST_F(Hash, AShortBufferGetsNoDigest) {
    HashContext context;
    std::vector<std::uint8_t> digest(19, 0xFF);
    std::uint32_t length = 19;
    EXPECT_FALSE(context.Final(digest.data(), &length));
    EXPECT_EQ(length, 20U);

    length = 19;
    ASSERT_TRUE(CreateHashImpl(context, HashKind::BuiltInSha1));
    EXPECT_FALSE(context.Final(digest.data(), &length));
    EXPECT_THAT(digest, testing::Each(0));
    EXPECT_FALSE(context.Final(nullptr, &length));
    EXPECT_FALSE(CreateHashImpl(context, HashKind{5}));
}

TEST_F(Hash, FipsRefusesTheCryptoApisMd5OnlyAtExactlyOne) {
    HashContext context;
    EXPECT_TRUE(CreateHashImpl(context, HashKind::CryptoApiMd5));
    EXPECT_TRUE(Log().Contains("[openssl] failed to query reg FipsEnabled", 5));

    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL")), 0);
    for (const DWORD setting : {1, 2}) {
        Log().Clear();
        RegSetValueExW(key.Get(), TEXT("FipsEnabled"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&setting), 4);
        EXPECT_EQ(CreateHashImpl(context, HashKind::CryptoApiMd5), setting != 1);
        EXPECT_TRUE(Log().Contains(std::string("[openssl] skip wincrypto md5 =") + (setting == 1 ? "1" : "0"), 2));
    }
}

}  // namespace
}  // namespace oxel::test
