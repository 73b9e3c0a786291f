// Security identifiers.

#include <sddl.h>

#include <array>
#include <cstring>

#include "standin/windows/core/Errors.h"
#include "standin/windows/security/Tokens.h"
#include "standin/windows/text/Unicode.h"

using namespace oxel::standin;

namespace {

// The part before the sub-authorities: one byte of revision, one of count, six of authority.
// `sizeof(SID)` would be too much, since the struct declares one sub-authority as a member.
constexpr std::size_t HEADER_SIZE = offsetof(SID, SubAuthority);

// The copy belongs to the caller, who frees it with LocalFree. It is null when the allocation
// fails.
void* LocalCopy(std::span<const std::byte> bytes) {
    void* copy = LocalAlloc(LPTR, bytes.size());
    return copy ? std::memcpy(copy, bytes.data(), bytes.size()) : nullptr;
}

/// A SID without sub-authorities is shorter than the struct.
SID HeaderOf(PSID sid) {
    SID header{};
    // Copying the whole struct would read past the end of a SID that has no sub-authorities.
    std::memcpy(&header, sid, HEADER_SIZE);
    return header;
}

}  // namespace

// Lays out the header and then four bytes for each sub-authority, so two of them give 16 bytes.
// The count is stored in a single byte, which limits how many may be passed.
std::vector<BYTE> oxel::standin::MakeSid(const SID_IDENTIFIER_AUTHORITY& authority,
                                         std::span<const DWORD> subAuthorities) {
    const SID header{SID_REVISION, static_cast<BYTE>(subAuthorities.size()), authority, {}};
    std::vector<BYTE> sid(HEADER_SIZE + subAuthorities.size_bytes());
    std::memcpy(sid.data(), &header, HEADER_SIZE);
    std::memcpy(sid.data() + HEADER_SIZE, subAuthorities.data(), subAuthorities.size_bytes());
    return sid;
}

std::string oxel::standin::SidText(PSID sid) {
    const SID header = HeaderOf(sid);
    std::uint64_t authority = 0;
    // The authority is a big-endian number of six bytes: {0, 0, 0, 0, 0, 5} gives 5, and the text
    // begins with "S-1-5".
    for (const BYTE byte : header.IdentifierAuthority.Value) {
        authority = authority << 8 | byte;
    }
    std::string text = "S-" + std::to_string(header.Revision) + '-' + std::to_string(authority);
    for (std::size_t i = 0; i < header.SubAuthorityCount; ++i) {
        DWORD subAuthority = 0;
        // Copied out byte by byte, since the SID may lie at any alignment and may have more
        // sub-authorities than the struct declares.
        std::memcpy(&subAuthority, static_cast<const BYTE*>(sid) + HEADER_SIZE + i * sizeof(DWORD), sizeof(DWORD));
        text += '-' + std::to_string(subAuthority);
    }
    return text;
}

std::vector<BYTE> oxel::standin::SidBytes(PSID sid) {
    const auto* const bytes = static_cast<const BYTE*>(sid);
    // The length comes from the SID's own count, so the caller must pass a complete SID.
    return {bytes, bytes + HEADER_SIZE + HeaderOf(sid).SubAuthorityCount * sizeof(DWORD)};
}

BOOL AllocateAndInitializeSid(SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    // The caller passes all eight numbers whatever the count, and those beyond the count are
    // ignored.
    const std::array subAuthorities{sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    if (count > subAuthorities.size()) {
        return Fail(ERROR_INVALID_SID);
    }
    // The SID is built in a vector and then copied to memory from LocalAlloc, because FreeSid
    // hands it to LocalFree.
    const std::vector<BYTE> bytes = MakeSid(*authority, std::span(subAuthorities).first(count));
    *sid = LocalCopy(std::as_bytes(std::span(bytes)));
    return *sid != nullptr;
}

void* FreeSid(PSID sid) {
    return LocalFree(sid);
}

BOOL IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    const std::vector<BYTE> known =
        type == WinLocalSystemSid
            ? MakeSid(SECURITY_NT_AUTHORITY, std::array{SECURITY_LOCAL_SYSTEM_RID})
            : MakeSid(SECURITY_NT_AUTHORITY, std::array{SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    // Null must be ruled out first, as SidBytes reads the SID. Comparing all bytes includes the
    // count, so a longer SID with the same beginning does not match.
    return sid != nullptr && SidBytes(sid) == known;
}

BOOL ConvertSidToStringSidW(PSID sid, WCHAR** text) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    if (!sid || HeaderOf(sid).Revision != SID_REVISION) {
        return Fail(ERROR_INVALID_SID);
    }
    // The copy includes the terminator. The caller frees the text with LocalFree.
    const std::u16string wide = ToUtf16(SidText(sid));
    *text = static_cast<WCHAR*>(LocalCopy(std::as_bytes(std::span(wide.c_str(), wide.size() + 1))));
    return *text != nullptr;
}
