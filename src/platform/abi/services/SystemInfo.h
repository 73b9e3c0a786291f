// Commands of the system-information sibling, which knows files and processes, and their records.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/abi/Digests.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"

namespace oxel {

inline constexpr CommandId CMD_SI_QUERY_PROCESS_IMAGE_PATH = 0x23200001;
inline constexpr CommandId CMD_SI_QUERY_ALL_PROCID = 0x23200003;
inline constexpr CommandId CMD_SI_QUERY_FILE_STAT = 0x23200004;
inline constexpr CommandId CMD_SI_QUERY_SIGNER = 0x23200008;
inline constexpr CommandId CMD_SI_QUERY_FILE_HASH = 0x23200017;
inline constexpr CommandId CMD_SI_QUERY_SIGNERINFO_EX = 0x23200025;
inline constexpr CommandId CMD_SI_QUERY_PROCESS_INFO = 0x23201004;
inline constexpr CommandId CMD_SI_QUERY_PROCINFO_CHAIN = 0x23201005;

// ---- Files ----

enum class SiFileField : std::uint32_t {
    Sha1 = 0x1,
    Md5 = 0x2,
    IsPe = 0x4,
    IgnoreSizeLimit = 0x40,
    Sha256 = 0x2000,
};

/// In of CMD_SI_QUERY_FILE_STAT.
#pragma pack(push, 4)
struct SiFileStatRequest {
    const WCHAR* path = nullptr;
    Flags<SiFileField> fields;
    std::uint8_t reserved[24] = {};
};
#pragma pack(pop)
static_assert(sizeof(SiFileStatRequest) == 36 && offsetof(SiFileStatRequest, fields) == 8);

struct SiFileStat {
    Md5Digest md5{};
    Sha1Digest sha1{};
    std::uint64_t fileSize = 0;
    std::uint32_t isPe = 0;
    std::uint8_t reserved[44] = {};
};
static_assert(sizeof(SiFileStat) == 96 && offsetof(SiFileStat, sha1) == 16 && offsetof(SiFileStat, fileSize) == 40 &&
              offsetof(SiFileStat, isPe) == 48);

/// In of CMD_SI_QUERY_FILE_HASH.
struct SiFileHashRequest {
    std::uint64_t version = 2;
    const WCHAR* path = nullptr;
    Flags<SiFileField> fields;
    std::uint64_t reserved24 = 0;
    std::uint32_t processId = 0;  ///< Of the access.
    std::uint64_t reserved40 = 0;
    std::uint32_t openMode = 2;
};

struct SiFileHash {
    std::uint64_t version = 2;
    Md5Digest md5{};
    Sha1Digest sha1{};
    Sha256Digest sha256{};
    std::uint64_t fileSize = 0;
};

// ---- Signers ----

/// In of CMD_SI_QUERY_SIGNER.
struct SiSignerRequest {
    const WCHAR* path = nullptr;
};

struct SiSignerReply {
    WCHAR* name = nullptr;
    std::uint32_t capacity = 0;  ///< In characters; OXEL_SI_TOO_SMALL_BUFFER writes back what is needed.
    std::uint32_t reserved = 0;
};

struct SiSignerEntry {
    WCHAR name[262] = {};
    std::uint8_t isValid = 0;
    std::uint8_t reserved[35] = {};
    std::uint64_t publicKeySize = 0;  ///< OXEL_SI_TOO_SMALL_BUFFER writes back what is needed.
    std::uint8_t* publicKey = nullptr;
};
static_assert(sizeof(SiSignerEntry) == 576 && offsetof(SiSignerEntry, isValid) == 524 &&
              offsetof(SiSignerEntry, publicKeySize) == 560);

/// In of CMD_SI_QUERY_SIGNERINFO_EX, which has no out.
struct SiSignerInfoRequest {
    std::uint32_t version = 2;
    std::uint64_t count = 0;  ///< The sibling writes back how many signers there are.
    SiSignerEntry* entries = nullptr;
    std::uint32_t fixedWords[2] = {1, 1};
    const WCHAR* path = nullptr;
};
static_assert(sizeof(SiSignerInfoRequest) == 40 && offsetof(SiSignerInfoRequest, path) == 32);

/// A signer, as detection and process records keep it.
struct SignerSlot {
    WCHAR name[257] = {};
    std::uint8_t isValid = 0;
};
static_assert(sizeof(SignerSlot) == 516);

inline constexpr std::size_t MAX_SIGNERS = 10;

// ---- Processes ----

enum class SiProcessField : std::uint32_t {
    ImagePath = 0x1,
    ImageSha1 = 0x2,
    UserSid = 0x10000,
    CommandLine = 0x100000,
    ChainDetails = 0x0F182007,  ///< All that a ProcessChainRecord holds.
};

/// Out of CMD_SI_QUERY_ALL_PROCID, which has no in. The caller makes room for `ulItemCount` ids; the sibling writes
/// back how many there are, also with OXEL_SI_TOO_SMALL_BUFFER.
struct SiProcessIdList {
    std::uint32_t ulItemCount = 1;
    std::uint32_t firstId = 0;
};

/// In of CMD_SI_QUERY_PROCESS_IMAGE_PATH and of CMD_SI_QUERY_PROCESS_INFO.
struct SiProcessRequest {
    std::uint32_t processId = 0;
    Flags<SiProcessField> fields;
};
static_assert(sizeof(SiProcessRequest) == 8);

struct SiProcessDetails {
    std::uint32_t processId = 0;
    std::uint32_t parentProcessId = 0;
    std::uint8_t reserved8[16] = {};
    Sha1Digest imageSha1{};
    std::uint8_t reserved44[20] = {};
};
static_assert(sizeof(SiProcessDetails) == 64 && offsetof(SiProcessDetails, imageSha1) == 24);

/// Out of CMD_SI_QUERY_PROCESS_IMAGE_PATH.
struct SiImagePathReply {
    WCHAR* imagePath = nullptr;
    std::uint64_t capacity = 0;
    SiProcessDetails* details = nullptr;
};
static_assert(sizeof(SiImagePathReply) == 24);

/// Out of CMD_SI_QUERY_PROCESS_INFO. The sibling touches the two texts only when their field is asked for.
#pragma pack(push, 4)
struct SiProcessInfoReply {
    WCHAR* imagePath = nullptr;
    std::uint32_t capacity = 0;
    SiProcessDetails* details = nullptr;
    std::uint32_t version = 1;
    WCHAR commandLine[8192] = {};
    WCHAR userSid[256] = {};
};
#pragma pack(pop)
static_assert(offsetof(SiProcessInfoReply, details) == 12 && offsetof(SiProcessInfoReply, commandLine) == 24);

/// One process of a chain. The module only stores and forwards it.
struct ProcessChainRecord {
    std::uint32_t processId = 0;
    std::uint32_t flags = 0;
    std::uint32_t parentProcessId = 0;
    std::uint32_t sessionId = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint64_t launchTime = 0;
    std::uint64_t logonId = 0;
    WCHAR imagePath[260] = {};
    WCHAR imageName[260] = {};
    WCHAR commandLine[8192] = {};
    WCHAR userName[256] = {};
    WCHAR userDomain[255] = {};
    Md5Digest md5{};
    Sha1Digest sha1{};
    Sha256Digest sha256{};
    std::vector<SignerSlot> signers;
    std::int32_t integrityLevel = 0;
    std::uint64_t imageSize = 0;
    std::uint64_t imageCreationTime = 0;
    std::uint64_t imageModificationTime = 0;
};
static_assert(sizeof(ProcessChainRecord) == 18616 && offsetof(ProcessChainRecord, imagePath) == 40 &&
              offsetof(ProcessChainRecord, commandLine) == 1080 && offsetof(ProcessChainRecord, userName) == 17464 &&
              offsetof(ProcessChainRecord, md5) == 18486 && offsetof(ProcessChainRecord, signers) == 18560 &&
              offsetof(ProcessChainRecord, imageSize) == 18592);

/// In of CMD_SI_QUERY_PROCINFO_CHAIN.
struct SiProcessChainRequest {
    std::uint32_t version = 2;
    std::uint32_t processId = 0;
    Flags<SiProcessField> fields = SiProcessField::ChainDetails;
    std::uint32_t maxDepth = 16;
};
static_assert(sizeof(SiProcessChainRequest) == 16);

/// Holds the out of CMD_SI_QUERY_PROCINFO_CHAIN. That record is packed, with its list four bytes behind its version;
/// starting it four bytes into this struct keeps the list aligned.
struct SiProcessChainReply {
    std::uint32_t alignment = 0;
    std::uint32_t version = 2;
    std::vector<ProcessChainRecord> chain;

    void* AsOut() { return &version; }
    static SiProcessChainReply& FromOut(void* out) {
        return *reinterpret_cast<SiProcessChainReply*>(static_cast<std::uint32_t*>(out) - 1);
    }
};
static_assert(offsetof(SiProcessChainReply, chain) - offsetof(SiProcessChainReply, version) == 4);

}  // namespace oxel
