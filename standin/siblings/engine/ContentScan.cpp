#include "standin/siblings/engine/ContentScan.h"

#include <algorithm>
#include <new>

#include "platform/ScopeExit.h"

namespace oxel::standin {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

/// The members that are open at one time, in all layers, fit into this.
constexpr std::size_t ARENA_SIZE = 128 * MIB;
/// An object may expand to this many bytes plus a multiple of its own size.
constexpr std::uint64_t EXPANSION_ALLOWANCE = 512 * MIB;
constexpr std::uint64_t EXPANSION_RATIO = 10;
/// Charged for every member, so that endless empty ones run out of budget too.
constexpr std::uint64_t MEMBER_COST = 1024;
/// Expanded between two looks at the budget and the stop request.
constexpr std::size_t PIECE_SIZE = MIB;

}  // namespace

Verdict ContentScan::Run(ByteView bytes, std::string_view name) try {
    m_budget = EXPANSION_ALLOWANCE + EXPANSION_RATIO * bytes.size();
    Verdict verdict = ScanObject(bytes, name);
    if (m_firstFault != Fault::None) {
        verdict.fault = m_firstFault;
    }
    if (verdict.fault != Fault::None && m_observer.StopRequested()) {
        verdict.fault = Fault::Stopped;
    }
    return verdict;
} catch (const std::bad_alloc&) {
    return {.fault = Fault::MatchFailed};
}

Verdict ContentScan::ScanObject(ByteView bytes, std::string_view name) {
    Verdict verdict;
    const std::size_t foundBefore = m_found.size();
    if (const ArchiveSignature signature = FindArchiveSignature(bytes); signature != ArchiveSignature::None) {
        verdict.fault = ScanMembers(bytes, name, signature);
    }
    const Match match = m_rules.Scan(bytes);
    if (!match.completed) {
        verdict.fault = Fault::MatchFailed;
    }
    // A member that is stored uncompressed shows through its archive; that is one detection, not two.
    const auto foundInside = std::span(m_found).subspan(foundBefore);
    if (std::ranges::find(foundInside, match.rule) == foundInside.end()) {
        verdict.rule = match.rule;
    }
    return verdict;
}

Fault ContentScan::ScanMembers(ByteView bytes, std::string_view name, ArchiveSignature signature) {
    // Until one member has come out whole, an object with a weak signature may be no archive at all.
    bool surelyArchive = signature == ArchiveSignature::Strong;
    const auto weigh = [&](Fault fault) { return fault == Fault::Damaged && !surelyArchive ? Fault::None : fault; };

    Archive archive(bytes, std::string(name), m_budget);
    std::optional<std::string> memberName = archive.NextMember();
    if (!memberName) {
        return weigh(archive.LastFault());
    }
    if (m_path.size() == MAX_ARCHIVE_LAYERS) {
        return Fault::TooDeep;
    }
    if (!m_observer.EnterLayer()) {
        return Fault::NotExtracted;
    }
    const ScopeExit leave([&] { m_observer.LeaveLayer(); });
    for (; memberName; memberName = archive.NextMember()) {
        m_budget -= std::min(m_budget, MEMBER_COST);
        const Member member = Expand(archive);
        surelyArchive = surelyArchive || member.fault == Fault::None;
        ScanMember({member.bytes, weigh(member.fault)}, *memberName);
        if (m_ended) {
            return Fault::None;  // the observer knows why
        }
        if (!MayExpand()) {
            return Fault::ExpandsTooFar;
        }
    }
    return weigh(archive.LastFault());
}

// What there is of a member that could not be expanded whole is scanned all the same.
void ContentScan::ScanMember(const Member& member, const std::string& name) {
    m_path.push_back(name);
    m_arenaUsed += member.bytes.size();
    Verdict verdict = ScanObject(member.bytes, name);
    m_arenaUsed -= member.bytes.size();

    if (member.fault != Fault::None) {
        verdict.fault = member.fault;
    }
    if (m_firstFault == Fault::None) {
        m_firstFault = verdict.fault;
    }
    if (!verdict.rule.empty()) {
        m_found.push_back(verdict.rule);
    }
    m_ended = m_ended || !m_observer.OnMember(m_path, verdict);
    m_path.pop_back();
}

ContentScan::Member ContentScan::Expand(Archive& archive) {
    if (!m_arena) {
        m_arena = std::make_unique_for_overwrite<std::uint8_t[]>(ARENA_SIZE + PIECE_SIZE);
    }
    const std::span space(m_arena.get() + m_arenaUsed, ARENA_SIZE - m_arenaUsed);
    const std::span overflow(m_arena.get() + ARENA_SIZE, PIECE_SIZE);

    std::size_t size = 0;
    while (size < space.size()) {
        const std::size_t count = ExpandPiece(archive, space.subspan(size));
        if (count == 0) {
            return {space.first(size), MayExpand() ? archive.LastFault() : Fault::ExpandsTooFar};
        }
        size += count;
    }
    // Left to itself, libarchive would skip the rest of a solid member without any bound.
    while (archive.IsSolid() && ExpandPiece(archive, overflow) != 0) {
    }
    return {space, Fault::ExpandsTooFar};
}

std::size_t ContentScan::ExpandPiece(Archive& archive, std::span<std::uint8_t> space) {
    return MayExpand() ? archive.Read(space.first(std::min(space.size(), PIECE_SIZE))) : 0;
}

}  // namespace oxel::standin
