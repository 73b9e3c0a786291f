/*
 * Wraps the C message API in an owner that destroys its handle exactly when it still has one. Puts
 * and gets pass straight to the API, while texts and blobs are read in two calls, one for the
 * length and one for the content. Several wrappers may refer to one message, but each keeps its
 * own read positions for ReadNextData(). Those positions are dropped whenever the wrapper changes
 * to another message or is emptied.
 */
#include "platform/OXEL_DataHandleWrapper.h"

#include <kitMsgBuffer.h>

#include <new>
#include <tuple>
#include <utility>

namespace oxel {
namespace {

/// Asks for the item's length, then reads it. A text needs one more place, for its terminator.
template <typename Container, typename Read>
Status ReadSized(Container& out, std::uint32_t terminatorPlaces, Read read) {
    // Emptied first, so that each early return leaves no old content behind.
    out.clear();
    std::uint32_t length = 0;
    // The length decides, not the status: a call without a buffer may report a failure and still
    // give the length. With length 0 there is nothing to read, and the status tells an empty item
    // from a failed get.
    if (const Status status = read(nullptr, 0, &length); length == 0) {
        return status;
    }
    try {
        out.resize(std::size_t{length} + terminatorPlaces);
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    // A text of length 5 is read into 6 places, then cut back to 5, which drops the place of the
    // terminator. A blob of 5 bytes gets exactly 5.
    const Status status = read(out.data(), length + terminatorPlaces, &length);
    out.resize(Succeeded(status) ? length : 0);
    return status;
}

// Cuts the text at its first terminator, so a stored "ab", terminator, "cd" comes back as "ab".
// After a failure the text is already empty and stays so.
template <typename Text, typename Read>
Status ReadText(Text& text, Read read) {
    const Status status = ReadSized(text, 1, read);
    text.resize(Text::traits_type::length(text.c_str()));
    return status;
}

// The message API takes 32-bit lengths.
std::uint32_t ItemLength(std::size_t size) {
    return static_cast<std::uint32_t>(size);
}

}  // namespace

OXEL_DataHandleWrapper::OXEL_DataHandleWrapper(MessageId dataId) {
    std::ignore = OXEL_Msg_CreateDataHandle(dataId, &m_handle);
}

OXEL_DataHandleWrapper::OXEL_DataHandleWrapper(const DataHandle& shared) {
    std::ignore = OXEL_Msg_ShareDataHandle(shared, &m_handle);
}

OXEL_DataHandleWrapper::OXEL_DataHandleWrapper(AdoptTag, const DataHandle& owned) noexcept : m_handle(owned) {
    // The check stands in a member function because the handle is private and the class must be
    // complete. The layout adds up as 8 bytes of leading word, 16 of handle and 16 of shared
    // pointer, 40 in all.
    static_assert(offsetof(OXEL_DataHandleWrapper, m_handle) == 8);
}

OXEL_DataHandleWrapper OXEL_DataHandleWrapper::Adopt(const DataHandle& owned) noexcept {
    return {AdoptTag{}, owned};
}

// The source is left null, so its destructor destroys nothing.
OXEL_DataHandleWrapper::OXEL_DataHandleWrapper(OXEL_DataHandleWrapper&& other) noexcept
    : m_handle(std::exchange(other.m_handle, {})), m_readPositions(std::move(other.m_readPositions)) {}

// The parameter is already a copy or a moved value, so the swap cannot fail and self-assignment
// does no harm. The old handle leaves with the parameter and is destroyed there. An assigned copy
// brings no read positions, so ReadNextData() starts again at index 0.
OXEL_DataHandleWrapper& OXEL_DataHandleWrapper::operator=(OXEL_DataHandleWrapper other) noexcept {
    std::swap(m_handle, other.m_handle);
    std::swap(m_readPositions, other.m_readPositions);
    return *this;
}

OXEL_DataHandleWrapper::~OXEL_DataHandleWrapper() {
    if (!IsNull()) {
        std::ignore = OXEL_Msg_DestroyDataHandle(&m_handle);
    }
}

MessageId OXEL_DataHandleWrapper::DataId() const {
    MessageId dataId = 0;
    std::ignore = OXEL_Msg_GetNameID(m_handle, &dataId);
    return dataId;
}

// The wrapper is null afterwards, so its destructor leaves the handle to the new owner.
DataHandle OXEL_DataHandleWrapper::Release() noexcept {
    m_readPositions.reset();
    return std::exchange(m_handle, {});
}

// The new handle is adopted rather than shared, since the result is its only owner. Read positions
// are not carried over.
OXEL_DataHandleWrapper OXEL_DataHandleWrapper::Duplicate() const {
    DataHandle copy;
    std::ignore = OXEL_Msg_DuplicateDataHandle(m_handle, &copy);
    return Adopt(copy);
}

// A failed query also gives 0, so a caller cannot tell it from an id without items.
std::uint32_t OXEL_DataHandleWrapper::GetSizeOf(MessageId id) const {
    std::uint32_t count = 0;
    return Succeeded(OXEL_Msg_GetSizeOf(m_handle, id, &count)) ? count : 0;
}

Status OXEL_DataHandleWrapper::Erase(MessageId id, std::uint32_t index) {
    return OXEL_Msg_Erase(m_handle, id, index);
}

void OXEL_DataHandleWrapper::Clear() {
    // The positions count items that are about to go; kept, they would make ReadNextData() skip
    // new ones.
    m_readPositions.reset();
    std::ignore = OXEL_Msg_Clear(&m_handle);
}

void OXEL_DataHandleWrapper::PutInt32(MessageId id, std::int32_t value) {
    std::ignore = OXEL_Msg_PutInt32(m_handle, id, value);
}

void OXEL_DataHandleWrapper::PutUInt32(MessageId id, std::uint32_t value) {
    std::ignore = OXEL_Msg_PutUInt32(m_handle, id, value);
}

void OXEL_DataHandleWrapper::PutString(MessageId id, std::string_view text) {
    std::ignore = OXEL_Msg_PutString(m_handle, id, text.data(), ItemLength(text.size()));
}

void OXEL_DataHandleWrapper::PutWString(MessageId id, WStringView text) {
    std::ignore = OXEL_Msg_PutWString(m_handle, id, text.data(), ItemLength(text.size()));
}

Status OXEL_DataHandleWrapper::PutWString(MessageId id, const WCHAR* text) {
    // Tested before the text is measured, because a view cannot be built from a null pointer.
    if (text == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    return OXEL_Msg_PutWString(m_handle, id, text, ItemLength(WStringView(text).size()));
}

void OXEL_DataHandleWrapper::PutBinary(MessageId id, const void* bytes, std::size_t size) {
    std::ignore = OXEL_Msg_PutBinary(m_handle, id, bytes, ItemLength(size));
}

void OXEL_DataHandleWrapper::PutData(const OXEL_DataHandleWrapper& child) {
    std::ignore = OXEL_Msg_PutData(m_handle, child.m_handle);
}

Status OXEL_DataHandleWrapper::GetInt32At(MessageId id, std::int32_t& value, std::uint32_t index) const {
    return OXEL_Msg_GetInt32At(m_handle, id, index, &value);
}

Status OXEL_DataHandleWrapper::GetUInt32At(MessageId id, std::uint32_t& value, std::uint32_t index) const {
    return OXEL_Msg_GetUInt32At(m_handle, id, index, &value);
}

Status OXEL_DataHandleWrapper::GetStringAt(MessageId id, std::string& text, std::uint32_t index) const {
    return ReadText(text, [&](char* buffer, std::uint32_t places, std::uint32_t* length) {
        return OXEL_Msg_GetStringAt(m_handle, id, index, buffer, places, length);
    });
}

Status OXEL_DataHandleWrapper::GetWStringAt(MessageId id, WString& text, std::uint32_t index) const {
    return ReadText(text, [&](WCHAR* buffer, std::uint32_t places, std::uint32_t* length) {
        return OXEL_Msg_GetWStringAt(m_handle, id, index, buffer, places, length);
    });
}

Status OXEL_DataHandleWrapper::GetBinaryAt(MessageId id, std::vector<std::uint8_t>& bytes, std::uint32_t index) const {
    return ReadSized(bytes, 0, [&](void* buffer, std::uint32_t places, std::uint32_t* length) {
        return OXEL_Msg_GetBinaryAt(m_handle, id, index, buffer, places, length);
    });
}

Status OXEL_DataHandleWrapper::GetConstStrAt(MessageId id, const char*& text, std::uint32_t index) const {
    return OXEL_Msg_GetConstStrAt(m_handle, id, index, &text);
}

Status OXEL_DataHandleWrapper::GetConstWstrAt(MessageId id, const WCHAR*& text, std::uint32_t index) const {
    return OXEL_Msg_GetConstWstrAt(m_handle, id, index, &text);
}

Status OXEL_DataHandleWrapper::GetDataAt(MessageId dataId, OXEL_DataHandleWrapper& child, std::uint32_t index) const {
    const Status status = OXEL_Msg_GetDataAt(m_handle, dataId, index, &child.m_handle);
    if (Succeeded(status)) {
        // The old positions belong to the message that the child held before. On failure the child
        // keeps its message, and so its positions.
        child.m_readPositions.reset();
    }
    return status;
}

Status OXEL_DataHandleWrapper::ReadDataAt(MessageId dataId, OXEL_DataHandleWrapper& child, std::uint32_t index) const {
    const Status status = OXEL_Msg_ReadDataAt(m_handle, dataId, index, &child.m_handle);
    if (Succeeded(status)) {
        child.m_readPositions.reset();
    }
    return status;
}

Status OXEL_DataHandleWrapper::ReadNextData(MessageId dataId, OXEL_DataHandleWrapper& child) {
    if (!m_readPositions) {
        m_readPositions = std::make_shared<ReadPositions>();
    }
    // A data id seen for the first time starts at 0. With two nested messages the calls read index
    // 0, then 1, then fail at 2. The position stays at 2, so a third message appended later is
    // found by the next call.
    std::uint32_t& position = (*m_readPositions)[dataId];
    const Status status = ReadDataAt(dataId, child, position);
    if (Succeeded(status)) {
        ++position;
    }
    return status;
}

std::int32_t OXEL_DataHandleWrapper::Int32Or(MessageId id, std::int32_t fallback) const {
    // A failed get leaves the number as it was, so the fallback serves as both input and result.
    std::ignore = GetInt32At(id, fallback);
    return fallback;
}

std::uint32_t OXEL_DataHandleWrapper::UInt32Or(MessageId id, std::uint32_t fallback) const {
    std::ignore = GetUInt32At(id, fallback);
    return fallback;
}

std::string_view OXEL_DataHandleWrapper::StringOrEmpty(MessageId id, std::uint32_t index) const {
    // Stays null when the get fails, which ends as an empty view.
    const char* text = nullptr;
    std::ignore = GetConstStrAt(id, text, index);
    return ViewOrEmpty(text);
}

WStringView OXEL_DataHandleWrapper::WStringOrEmpty(MessageId id, std::uint32_t index) const {
    const WCHAR* text = nullptr;
    std::ignore = GetConstWstrAt(id, text, index);
    return ViewOrEmpty(text);
}

OXEL_DataHandleWrapper OXEL_DataHandleWrapper::DataOrNull(MessageId dataId, std::uint32_t index) const {
    OXEL_DataHandleWrapper child = Null();
    std::ignore = GetDataAt(dataId, child, index);
    return child;
}

}  // namespace oxel
