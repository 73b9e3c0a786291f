// The scoped owner of one message: a tree of typed items addressed by numeric ids.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/DataHandle.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Status.h"

namespace oxel {

/// A copy shares the message; `Duplicate` copies it. A message belongs to one thread at a time.
///
/// One id can hold several items: a put appends, a get takes an index. A get that fails leaves a number as it was and
/// a text or blob empty.
class OXEL_DataHandleWrapper {
public:
    /// A new, empty message.
    OXEL_DataHandleWrapper() : OXEL_DataHandleWrapper(MessageId{0}) {}
    explicit OXEL_DataHandleWrapper(MessageId dataId);

    /// A second handle on the message of `shared`, which stays its owner's. The null handle gives a null wrapper.
    explicit OXEL_DataHandleWrapper(const DataHandle& shared);

    /// A wrapper without a message. It costs nothing, and every get on it fails.
    static OXEL_DataHandleWrapper Null() noexcept { return Adopt({}); }

    /// Takes over a handle, such as one that a sibling has returned.
    static OXEL_DataHandleWrapper Adopt(const DataHandle& owned) noexcept;

    OXEL_DataHandleWrapper(const OXEL_DataHandleWrapper& other) : OXEL_DataHandleWrapper(other.m_handle) {}
    OXEL_DataHandleWrapper(OXEL_DataHandleWrapper&& other) noexcept;
    OXEL_DataHandleWrapper& operator=(OXEL_DataHandleWrapper other) noexcept;
    ~OXEL_DataHandleWrapper();

    [[nodiscard]] const DataHandle& Handle() const noexcept { return m_handle; }
    [[nodiscard]] bool IsNull() const noexcept { return IsNullDataHandle(m_handle); }
    [[nodiscard]] MessageId DataId() const;

    /// Gives the handle away, to a record that owns it from now on.
    [[nodiscard]] DataHandle Release() noexcept;

    [[nodiscard]] OXEL_DataHandleWrapper Duplicate() const;
    void DuplicateInto(OXEL_DataHandleWrapper& target) const { target = Duplicate(); }

    /// The number of items under `id`.
    [[nodiscard]] std::uint32_t GetSizeOf(MessageId id) const;
    Status Erase(MessageId id, std::uint32_t index = 0);
    void Clear();

    void PutInt32(MessageId id, std::int32_t value);
    void PutUInt32(MessageId id, std::uint32_t value);
    void PutString(MessageId id, std::string_view text);
    void PutWString(MessageId id, WStringView text);
    /// `OXEL_INVALID_PARAM`, and nothing written, for a null text.
    Status PutWString(MessageId id, const WCHAR* text);
    void PutBinary(MessageId id, const void* bytes, std::size_t size);
    /// Appends the present content of `child` under the child's data id.
    void PutData(const OXEL_DataHandleWrapper& child);

    template <typename Enum>
    requires std::is_enum_v<Enum>
    void PutInt32(MessageId id, Enum value) { PutInt32(id, static_cast<std::int32_t>(value)); }

    template <typename Enum>
    requires std::is_enum_v<Enum>
    void PutUInt32(MessageId id, Enum value) { PutUInt32(id, static_cast<std::uint32_t>(value)); }

    Status GetInt32At(MessageId id, std::int32_t& value, std::uint32_t index = 0) const;
    Status GetUInt32At(MessageId id, std::uint32_t& value, std::uint32_t index = 0) const;
    Status GetStringAt(MessageId id, std::string& text, std::uint32_t index = 0) const;
    Status GetWStringAt(MessageId id, WString& text, std::uint32_t index = 0) const;
    Status GetBinaryAt(MessageId id, std::vector<std::uint8_t>& bytes, std::uint32_t index = 0) const;

    /// The pointer is into the message and lives as long as the item does.
    Status GetConstStrAt(MessageId id, const char*& text, std::uint32_t index = 0) const;
    Status GetConstWstrAt(MessageId id, const WCHAR*& text, std::uint32_t index = 0) const;

    /// Makes `child` a nested message. A failure leaves `child` as it was.
    Status GetDataAt(MessageId dataId, OXEL_DataHandleWrapper& child, std::uint32_t index = 0) const;
    Status ReadDataAt(MessageId dataId, OXEL_DataHandleWrapper& child, std::uint32_t index = 0) const;

    /// Reads the nested messages of one data id in turn; each success moves that id's read position on.
    Status ReadNextData(MessageId dataId, OXEL_DataHandleWrapper& child);

    // For items whose absence needs no status. The views live as long as the item does.
    [[nodiscard]] std::int32_t Int32Or(MessageId id, std::int32_t fallback = 0) const;
    [[nodiscard]] std::uint32_t UInt32Or(MessageId id, std::uint32_t fallback = 0) const;
    [[nodiscard]] std::string_view StringOrEmpty(MessageId id, std::uint32_t index = 0) const;
    [[nodiscard]] WStringView WStringOrEmpty(MessageId id, std::uint32_t index = 0) const;
    [[nodiscard]] OXEL_DataHandleWrapper DataOrNull(MessageId dataId, std::uint32_t index = 0) const;

    /// A number that travels as a blob of its own width.
    template <std::integral Number>
    [[nodiscard]] Number BlobOr(MessageId id, Number fallback = 0) const {
        if (std::vector<std::uint8_t> bytes; Succeeded(GetBinaryAt(id, bytes)) && bytes.size() == sizeof fallback) {
            std::memcpy(&fallback, bytes.data(), sizeof fallback);
        }
        return fallback;
    }

private:
    using ReadPositions = std::map<MessageId, std::uint32_t>;

    struct AdoptTag {};
    OXEL_DataHandleWrapper(AdoptTag, const DataHandle& owned) noexcept;

    // A wrapper is embedded in the platform's task record, whose readers expect 40 bytes with the handle at 8. So the
    // first word only takes up room, and the read positions lie behind a pointer of two words, which is never shared.
    [[maybe_unused]] std::uint64_t m_leadingWord = 0;
    DataHandle m_handle;
    std::shared_ptr<ReadPositions> m_readPositions;
};
static_assert(sizeof(OXEL_DataHandleWrapper) == 40 && std::is_standard_layout_v<OXEL_DataHandleWrapper>);

}  // namespace oxel
