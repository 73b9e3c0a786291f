// Scans one object's bytes and, where they are an archive, every member in every layer, within fixed bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standin/siblings/engine/Archive.h"

namespace oxel::standin {

constexpr std::size_t MAX_ARCHIVE_LAYERS = 20;

/// What the scan of an object or a member came to. It is clean when both fields are empty.
struct Verdict {
    std::string_view rule;
    Fault fault = Fault::None;
};

/// Follows a scan through the layers of an archive.
class MemberObserver {
public:
    virtual ~MemberObserver() = default;

    /// Asked between pieces of work.
    [[nodiscard]] virtual bool StopRequested() = 0;
    /// False leaves the archive closed; otherwise LeaveLayer follows.
    [[nodiscard]] virtual bool EnterLayer() = 0;
    virtual void LeaveLayer() = 0;
    /// The path names the member and those that it lies in, outermost first. False ends the scan of the object.
    [[nodiscard]] virtual bool OnMember(std::span<const std::string> path, Verdict verdict) = 0;
};

class ContentScan {
public:
    ContentScan(const Rules& rules, MemberObserver& observer) : m_rules(rules), m_observer(observer) {}

    /// The verdict holds a rule that the object itself matches, and the first fault met anywhere inside it.
    Verdict Run(ByteView bytes, std::string_view name);

private:
    struct Member {
        ByteView bytes;
        Fault fault = Fault::None;
    };

    Verdict ScanObject(ByteView bytes, std::string_view name);
    Fault ScanMembers(ByteView bytes, std::string_view name, ArchiveSignature signature);
    void ScanMember(const Member& member, const std::string& name);
    Member Expand(Archive& archive);
    std::size_t ExpandPiece(Archive& archive, std::span<std::uint8_t> space);
    [[nodiscard]] bool MayExpand() const { return m_budget != 0 && !m_observer.StopRequested(); }

    const Rules& m_rules;
    MemberObserver& m_observer;
    std::vector<std::string> m_path;
    std::vector<std::string_view> m_found;  ///< The rules that members have matched so far.
    /// Holds the members that are open, one behind the other. Only what is used takes up memory.
    std::unique_ptr<std::uint8_t[]> m_arena;
    std::size_t m_arenaUsed = 0;
    std::uint64_t m_budget = 0;  ///< The bytes that may still be expanded.
    Fault m_firstFault = Fault::None;
    bool m_ended = false;
};

}  // namespace oxel::standin
