#include "standin/kit/MessageBuffer.h"

#include <kitMsgBuffer.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <span>
#include <tuple>
#include <vector>

#include "standin/windows/SpreadCounter.h"

namespace oxel {
namespace {

enum class Kind : std::uint8_t { Integer, String, WString, Binary, Data };

/// A payload never changes once it is put, so copies of a message share it and pointers into it stay put.
struct Item {
    MessageId id = 0;
    Kind kind = Kind::Integer;
    std::uint32_t number = 0;             ///< The integer, or the length of the payload.
    std::shared_ptr<const void> payload;  ///< Terminated characters, bytes, or `Items`.
};

/// Ordered by id, and within one id by the time of the put.
using Items = std::vector<Item>;

struct Message {
    MessageId dataId = 0;
    Items items;
    std::atomic<std::uint32_t> handles = 1;
};

constexpr std::uint32_t HANDLE_TAG = 0x4D534721;
constexpr std::size_t USUAL_ITEM_COUNT = 8;

constinit standin::SpreadCounter g_liveMessages;

Message* Resolve(DataHandle handle) {
    return handle.tag == HANDLE_TAG ? reinterpret_cast<Message*>(handle.data) : nullptr;
}

/// Runs an operation on the message behind `handle`.
template <typename Operation>
Status With(DataHandle handle, Operation operation) noexcept {
    Message* const message = Resolve(handle);
    try {
        return message != nullptr ? operation(*message) : OXEL_INVALID_PARAM;
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
}

Status Replace(DataHandle& target, Message* message) {
    std::ignore = OXEL_Msg_DestroyDataHandle(&target);
    target = {.tag = HANDLE_TAG, .data = reinterpret_cast<std::uint64_t>(message)};
    return OXEL_SUCCESS;
}

Status Create(MessageId dataId, const Items& items, DataHandle* target) noexcept {
    if (target == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    try {
        auto message = std::make_unique<Message>();
        message->dataId = dataId;
        message->items = items;
        g_liveMessages.Add(1);
        return Replace(*target, message.release());
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
}

Items::iterator FirstWithId(Items& items, MessageId id) {
    return std::partition_point(items.begin(), items.end(), [id](const Item& item) { return item.id < id; });
}

Items::iterator PastLastWithId(Items& items, MessageId id) {
    return std::partition_point(items.begin(), items.end(), [id](const Item& item) { return item.id <= id; });
}

Items::iterator Find(Items& items, MessageId id, std::uint32_t index) {
    const auto first = FirstWithId(items, id);
    return index < items.end() - first && first[index].id == id ? first + index : items.end();
}

Status Append(Message& message, Item item) {
    message.items.reserve(USUAL_ITEM_COUNT);
    message.items.insert(PastLastWithId(message.items, item.id), std::move(item));
    return OXEL_SUCCESS;
}

template <typename Element>
Status PutArray(DataHandle handle, MessageId id, Kind kind, const Element* elements, std::uint32_t length) {
    return With(handle, [&](Message& message) {
        if (elements == nullptr && length != 0) {
            return OXEL_INVALID_PARAM;
        }
        auto payload = std::make_shared_for_overwrite<Element[]>(std::size_t{length} + 1);
        *std::copy_n(elements, length, payload.get()) = Element{};
        return Append(message, {id, kind, length, std::move(payload)});
    });
}

/// Hands the item to `read` when it exists and is of the given kind.
template <typename Read>
Status Get(DataHandle handle, MessageId id, std::uint32_t index, Kind kind, Read read) {
    return With(handle, [&](Message& message) {
        const auto item = Find(message.items, id, index);
        if (item == message.items.end()) {
            return OXEL_ERR_NOT_FOUND;
        }
        return item->kind == kind ? read(*item) : OXEL_INVALID_PARAM;
    });
}

template <typename Value>
Status Store(Value* target, Value value) {
    if (target == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    *target = value;
    return OXEL_SUCCESS;
}

template <typename Element>
Status GetArray(DataHandle handle, MessageId id, std::uint32_t index, Kind kind, Element* buffer, std::uint32_t places,
                std::uint32_t* length) {
    return Get(handle, id, index, kind, [&](const Item& item) {
        if (length != nullptr) {
            *length = item.number;
        }
        if (buffer == nullptr) {
            return OXEL_SUCCESS;
        }
        const std::size_t needed = std::size_t{item.number} + (kind == Kind::Binary ? 0 : 1);
        if (places < needed) {
            return OXEL_INVALID_PARAM;
        }
        std::copy_n(static_cast<const Element*>(item.payload.get()), needed, buffer);
        return OXEL_SUCCESS;
    });
}

}  // namespace

std::int64_t standin::LiveMessageCount() noexcept {
    return g_liveMessages.Total();
}

Status OXEL_Msg_CreateDataHandle(MessageId dataId, DataHandle* created) noexcept {
    return Create(dataId, {}, created);
}

Status OXEL_Msg_DestroyDataHandle(DataHandle* handle) noexcept {
    Message* const message = handle != nullptr ? Resolve(*handle) : nullptr;
    if (message == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    *handle = {};
    if (message->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::unique_ptr<Message> last(message);
        g_liveMessages.Add(-1);
    }
    return OXEL_SUCCESS;
}

Status OXEL_Msg_ShareDataHandle(DataHandle handle, DataHandle* shared) noexcept {
    return With(handle, [&](Message& message) {
        if (shared == nullptr) {
            return OXEL_INVALID_PARAM;
        }
        message.handles.fetch_add(1, std::memory_order_relaxed);
        return Replace(*shared, &message);
    });
}

Status OXEL_Msg_DuplicateDataHandle(DataHandle handle, DataHandle* copy) noexcept {
    return With(handle, [&](Message& message) { return Create(message.dataId, message.items, copy); });
}

Status OXEL_Msg_Clear(DataHandle* handle) noexcept {
    return With(handle != nullptr ? *handle : DataHandle{}, [](Message& message) {
        message.items.clear();
        return OXEL_SUCCESS;
    });
}

Status OXEL_Msg_Erase(DataHandle handle, MessageId id, std::uint32_t index) noexcept {
    return With(handle, [&](Message& message) {
        const auto item = Find(message.items, id, index);
        if (item == message.items.end()) {
            return OXEL_ERR_NOT_FOUND;
        }
        message.items.erase(item);
        return OXEL_SUCCESS;
    });
}

Status OXEL_Msg_GetSizeOf(DataHandle handle, MessageId id, std::uint32_t* count) noexcept {
    return With(handle, [&](Message& message) {
        return Store(count,
                     static_cast<std::uint32_t>(PastLastWithId(message.items, id) - FirstWithId(message.items, id)));
    });
}

Status OXEL_Msg_GetNameID(DataHandle handle, MessageId* dataId) noexcept {
    return With(handle, [&](Message& message) { return Store(dataId, message.dataId); });
}

Status OXEL_Msg_PutInt32(DataHandle handle, MessageId id, std::int32_t value) noexcept {
    return OXEL_Msg_PutUInt32(handle, id, static_cast<std::uint32_t>(value));
}

Status OXEL_Msg_PutUInt32(DataHandle handle, MessageId id, std::uint32_t value) noexcept {
    return With(handle, [&](Message& message) { return Append(message, {id, Kind::Integer, value, nullptr}); });
}

Status OXEL_Msg_PutString(DataHandle handle, MessageId id, const char* text, std::uint32_t length) noexcept {
    return PutArray(handle, id, Kind::String, text, length);
}

Status OXEL_Msg_PutWString(DataHandle handle, MessageId id, const WCHAR* text, std::uint32_t length) noexcept {
    return PutArray(handle, id, Kind::WString, text, length);
}

Status OXEL_Msg_PutBinary(DataHandle handle, MessageId id, const void* bytes, std::uint32_t length) noexcept {
    return PutArray(handle, id, Kind::Binary, static_cast<const std::byte*>(bytes), length);
}

Status OXEL_Msg_PutData(DataHandle parent, DataHandle child) noexcept {
    return With(parent, [&](Message& outer) {
        return With(child, [&](Message& inner) {
            return Append(outer, {inner.dataId, Kind::Data, 0, std::make_shared<const Items>(inner.items)});
        });
    });
}

Status OXEL_Msg_GetInt32At(DataHandle handle, MessageId id, std::uint32_t index, std::int32_t* value) noexcept {
    return Get(handle, id, index, Kind::Integer,
               [&](const Item& item) { return Store(value, static_cast<std::int32_t>(item.number)); });
}

Status OXEL_Msg_GetUInt32At(DataHandle handle, MessageId id, std::uint32_t index, std::uint32_t* value) noexcept {
    return Get(handle, id, index, Kind::Integer, [&](const Item& item) { return Store(value, item.number); });
}

Status OXEL_Msg_GetStringAt(DataHandle handle, MessageId id, std::uint32_t index, char* buffer, std::uint32_t places,
                            std::uint32_t* length) noexcept {
    return GetArray(handle, id, index, Kind::String, buffer, places, length);
}

Status OXEL_Msg_GetWStringAt(DataHandle handle, MessageId id, std::uint32_t index, WCHAR* buffer, std::uint32_t places,
                             std::uint32_t* length) noexcept {
    return GetArray(handle, id, index, Kind::WString, buffer, places, length);
}

Status OXEL_Msg_GetBinaryAt(DataHandle handle, MessageId id, std::uint32_t index, void* buffer, std::uint32_t places,
                            std::uint32_t* length) noexcept {
    return GetArray(handle, id, index, Kind::Binary, static_cast<std::byte*>(buffer), places, length);
}

Status OXEL_Msg_GetConstStrAt(DataHandle handle, MessageId id, std::uint32_t index, const char** text) noexcept {
    return Get(handle, id, index, Kind::String,
               [&](const Item& item) { return Store(text, static_cast<const char*>(item.payload.get())); });
}

Status OXEL_Msg_GetConstWstrAt(DataHandle handle, MessageId id, std::uint32_t index, const WCHAR** text) noexcept {
    return Get(handle, id, index, Kind::WString,
               [&](const Item& item) { return Store(text, static_cast<const WCHAR*>(item.payload.get())); });
}

Status OXEL_Msg_GetDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept {
    return Get(handle, dataId, index, Kind::Data,
               [&](const Item& item) { return Create(dataId, *static_cast<const Items*>(item.payload.get()), child); });
}

Status OXEL_Msg_ReadDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept {
    return OXEL_Msg_GetDataAt(handle, dataId, index, child);
}

}  // namespace oxel
