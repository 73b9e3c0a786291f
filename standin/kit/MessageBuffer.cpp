#include "standin/kit/MessageBuffer.h"

#include <kitMsgBuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "standin/portable/SpreadCounter.h"

namespace oxel {
namespace {

enum class Kind : std::uint8_t { Integer, String, WString, Binary, Data };

class Body;

/// Gives up one count of a shared object, and says whether it was the last. The sole holder of a count needs no locked
/// subtraction, since nobody else can copy a count that only it holds.
bool IsLastCount(std::atomic<std::uint32_t>& counts) noexcept {
    return counts.load(std::memory_order_acquire) == 1 || counts.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

/// Copied by value between bodies: what it points to is owned elsewhere.
struct Item {
    MessageId id;
    Kind kind;
    std::uint32_t number;  ///< The integer, or the length of the payload.
    /// Terminated characters or bytes, which never move; for `Kind::Data`, the nested body, of which the item holds
    /// one count (null for a nested message without items).
    const void* payload;
};

/// Items ordered by id, and within one id by the time of the put. The first few live inside the list.
class ItemList {
public:
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() = default;

    [[nodiscard]] std::span<const Item> View() const noexcept { return {m_items, m_count}; }
    [[nodiscard]] std::span<Item> Edit() noexcept { return {m_items, m_count}; }

    void Assign(std::span<const Item> items) {
        Reserve(items.size());
        std::ranges::copy(items, m_items);
        m_count = items.size();
    }

    void Insert(std::size_t position, const Item& item) {
        Reserve(m_count + 1);
        if (position != m_count) {
            std::memmove(m_items + position + 1, m_items + position, (m_count - position) * sizeof(Item));
        }
        m_items[position] = item;
        ++m_count;
    }

    void Erase(std::size_t position) noexcept {
        std::memmove(m_items + position, m_items + position + 1, (m_count - position - 1) * sizeof(Item));
        --m_count;
    }

private:
    static constexpr std::size_t USUAL_ITEM_COUNT = 24;  // A resource report has 18.

    void Reserve(std::size_t count) {
        if (count <= m_capacity) {
            return;
        }
        const std::size_t capacity = std::max(count, 2 * m_capacity);
        auto items = std::make_unique_for_overwrite<Item[]>(capacity);
        std::copy_n(m_items, m_count, items.get());
        m_overflow = std::move(items);
        m_items = m_overflow.get();
        m_capacity = capacity;
    }

    std::array<Item, USUAL_ITEM_COUNT> m_usual;  // Left uninitialised: only the first `m_count` are ever read.
    std::unique_ptr<Item[]> m_overflow;
    Item* m_items = m_usual.data();
    std::size_t m_count = 0;
    std::size_t m_capacity = USUAL_ITEM_COUNT;
};

/// Room for payloads, which never move. The first few hundred bytes live inside; beyond them each payload has a block
/// of its own, which goes when its item is erased, so that a message whose items come and go does not grow.
class Storage {
public:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() = default;

    [[nodiscard]] std::byte* Allocate(std::size_t size) {
        size = (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
        if (size <= static_cast<std::size_t>(m_usual.end() - m_next)) {
            return std::exchange(m_next, m_next + size);
        }
        m_blocks.reserve(m_blocks.size() + 1);  // So that nothing can fail once the block is made.
        return m_blocks.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
    }

    /// Gives back a payload's block. A payload inside, or one that another body holds, stays where it is.
    void Free(const void* payload) noexcept {
        const auto block = std::ranges::find(m_blocks, payload, [](const auto& owned) { return owned.get(); });
        if (block != m_blocks.end()) {
            std::swap(*block, m_blocks.back());
            m_blocks.pop_back();
        }
    }

private:
    static constexpr std::size_t ALIGNMENT = alignof(std::uint64_t);
    static constexpr std::size_t USUAL_SIZE = 320;

    alignas(ALIGNMENT) std::array<std::byte, USUAL_SIZE> m_usual;
    std::byte* m_next = m_usual.data();
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
};

/// The items of a message. A body is shared by the copies of its message (duplicates, nested items, messages read out
/// of a parent) and copied on their first change, so a copy costs one count however large the message is.
class Body {
    struct Key {
        explicit Key() = default;
    };

public:
    /// Bodies are made by `New` and ended by `Release`.
    explicit Body(Key /*made by New*/) {}
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    ~Body() {
        for (const Item& item : m_items.View()) {
            if (item.kind == Kind::Data) {
                Release(Nested(item));
            }
        }
        Release(m_origin);
    }

    [[nodiscard]] static Body* New() { return std::make_unique<Body>(Key{}).release(); }

    static Body* Retain(Body* body) noexcept {
        if (body != nullptr) {
            body->m_counts.fetch_add(1, std::memory_order_relaxed);
        }
        return body;
    }

    static void Release(Body* body) noexcept {
        if (body != nullptr && IsLastCount(body->m_counts)) {
            const std::unique_ptr<Body> last(body);
        }
    }

    struct Releaser {
        void operator()(Body* body) const noexcept { Release(body); }
    };

    [[nodiscard]] bool IsShared() const noexcept { return m_counts.load(std::memory_order_acquire) != 1; }

    /// A body of the same items that can be changed.
    [[nodiscard]] Body* Copy() const {
        std::unique_ptr<Body, Releaser> copy(New());
        copy->m_items.Assign(Items());
        for (const Item& item : Items()) {
            if (item.kind == Kind::Data) {
                Retain(Nested(item));
            }
        }
        // A text that was lent out must stay where it is while its item lives. When this body lent its texts, the copy
        // keeps them where they are, and this body with them. Otherwise it takes copies of its own, and keeps only the
        // body that lent texts before, so that a message copied and changed again and again holds one such body, not
        // every one it ever had.
        if (m_lent.load(std::memory_order_relaxed)) {
            copy->m_origin = Retain(const_cast<Body*>(this));
        } else {
            copy->MovePayloadsHere();
            copy->m_origin = Retain(m_origin);
        }
        return copy.release();
    }

    /// Notes that a pointer into the payloads has been handed out.
    void Lend() const noexcept { m_lent.store(true, std::memory_order_relaxed); }

    [[nodiscard]] std::span<const Item> Items() const noexcept { return m_items.View(); }

    /// The place of the first item with this id, or of the first with a greater one.
    [[nodiscard]] std::size_t FirstWithId(MessageId id) const noexcept {
        return std::ranges::partition_point(Items(), [id](const Item& item) { return item.id < id; }) - Items().begin();
    }

    [[nodiscard]] std::size_t PastLastWithId(MessageId id) const noexcept {
        return std::ranges::partition_point(Items(), [id](const Item& item) { return item.id <= id; }) -
               Items().begin();
    }

    [[nodiscard]] const Item* Find(MessageId id, std::uint32_t index) const noexcept {
        const std::size_t place = FirstWithId(id) + index;
        return place < Items().size() && Items()[place].id == id ? &Items()[place] : nullptr;
    }

    void Append(const Item& item) {
        const std::span<const Item> items = Items();
        m_items.Insert(items.empty() || items.back().id <= item.id ? items.size() : PastLastWithId(item.id), item);
    }

    template <typename Element>
    void AppendArray(MessageId id, Kind kind, const Element* elements, std::uint32_t length) {
        auto* const copy = reinterpret_cast<Element*>(m_storage.Allocate((std::size_t{length} + 1) * sizeof(Element)));
        *std::copy_n(elements, length, copy) = Element{};
        Append({id, kind, length, copy});
    }

    void Erase(const Item& item) noexcept {
        if (item.kind == Kind::Data) {
            Release(Nested(item));
        } else if (item.kind != Kind::Integer) {
            m_storage.Free(item.payload);
        }
        m_items.Erase(&item - Items().data());
    }

    [[nodiscard]] static Body* Nested(const Item& item) noexcept {
        return static_cast<Body*>(const_cast<void*>(item.payload));
    }

private:
    void MovePayloadsHere() {
        for (Item& item : m_items.Edit()) {
            if (item.kind != Kind::Integer && item.kind != Kind::Data) {
                const std::size_t size =
                    (std::size_t{item.number} + 1) * (item.kind == Kind::WString ? sizeof(WCHAR) : 1);
                item.payload = std::memcpy(m_storage.Allocate(size), item.payload, size);
            }
        }
    }

    std::atomic<std::uint32_t> m_counts = 1;
    mutable std::atomic<bool> m_lent = false;
    Body* m_origin = nullptr;  ///< Holds texts that were lent out before this body was copied from its original.
    ItemList m_items;
    Storage m_storage;
};

/// Nests a body for as long as a put of it may still fail.
class Counted {
public:
    explicit Counted(Body* body) noexcept : m_body(Body::Retain(body)) {}
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { Body::Release(m_body); }

    [[nodiscard]] Body* Get() const noexcept { return m_body; }
    /// The count now belongs to whatever the body was put into.
    void Keep() noexcept { m_body = nullptr; }

private:
    Body* m_body;
};

struct Message {
    Message(MessageId id, Body* shared) noexcept : dataId(id), body(Body::Retain(shared)) {}
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message() { Body::Release(body); }

    /// The body, made this message's own.
    Body& Writable() {
        if (body == nullptr || body->IsShared()) [[unlikely]] {
            MakeBodyOwn();
        }
        return *body;
    }

    void MakeBodyOwn() {
        if (body == nullptr) {
            body = Body::New();
        } else {
            Body::Release(std::exchange(body, body->Copy()));
        }
    }

    [[nodiscard]] const Item* Find(MessageId id, std::uint32_t index) const noexcept {
        return body != nullptr ? body->Find(id, index) : nullptr;
    }

    MessageId dataId;
    Body* body;  ///< Null while the message has no items.
    std::atomic<std::uint32_t> handles = 1;
};

constexpr std::uint32_t HANDLE_TAG = 0x4D534721;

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

/// A new message of the items of `shared`.
Status Create(MessageId dataId, Body* shared, DataHandle* target) noexcept {
    if (target == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    try {
        auto message = std::make_unique<Message>(dataId, shared);
        g_liveMessages.Add(1);
        return Replace(*target, message.release());
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
}

template <typename Element>
Status PutArray(DataHandle handle, MessageId id, Kind kind, const Element* elements, std::uint32_t length) {
    return With(handle, [&](Message& message) {
        if (elements == nullptr && length != 0) {
            return OXEL_INVALID_PARAM;
        }
        message.Writable().AppendArray(id, kind, elements, length);
        return OXEL_SUCCESS;
    });
}

/// Hands the item to `read` when it exists and is of the given kind.
template <typename Read>
Status Get(DataHandle handle, MessageId id, std::uint32_t index, Kind kind, Read read) {
    return With(handle, [&](const Message& message) {
        const Item* const item = message.Find(id, index);
        if (item == nullptr) {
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

/// Hands out where a text lies.
template <typename Element>
Status Lend(DataHandle handle, MessageId id, std::uint32_t index, Kind kind, const Element** text) {
    return Get(handle, id, index, kind, [&](const Item& item) {
        Resolve(handle)->body->Lend();
        return Store(text, static_cast<const Element*>(item.payload));
    });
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
        std::copy_n(static_cast<const Element*>(item.payload), needed, buffer);
        return OXEL_SUCCESS;
    });
}

}  // namespace

std::int64_t standin::LiveMessageCount() noexcept {
    return g_liveMessages.Total();
}

Status OXEL_Msg_CreateDataHandle(MessageId dataId, DataHandle* created) noexcept {
    return Create(dataId, nullptr, created);
}

Status OXEL_Msg_DestroyDataHandle(DataHandle* handle) noexcept {
    Message* const message = handle != nullptr ? Resolve(*handle) : nullptr;
    if (message == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    *handle = {};
    if (IsLastCount(message->handles)) {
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
    return With(handle, [&](const Message& message) { return Create(message.dataId, message.body, copy); });
}

Status OXEL_Msg_Clear(DataHandle* handle) noexcept {
    return With(handle != nullptr ? *handle : DataHandle{}, [](Message& message) {
        Body::Release(std::exchange(message.body, nullptr));
        return OXEL_SUCCESS;
    });
}

Status OXEL_Msg_Erase(DataHandle handle, MessageId id, std::uint32_t index) noexcept {
    return With(handle, [&](Message& message) {
        if (message.Find(id, index) == nullptr) {
            return OXEL_ERR_NOT_FOUND;
        }
        Body& body = message.Writable();
        body.Erase(*body.Find(id, index));
        return OXEL_SUCCESS;
    });
}

Status OXEL_Msg_GetSizeOf(DataHandle handle, MessageId id, std::uint32_t* count) noexcept {
    return With(handle, [&](const Message& message) {
        const Body* const body = message.body;
        return Store(count, body != nullptr
                                ? static_cast<std::uint32_t>(body->PastLastWithId(id) - body->FirstWithId(id))
                                : std::uint32_t{0});
    });
}

Status OXEL_Msg_GetNameID(DataHandle handle, MessageId* dataId) noexcept {
    return With(handle, [&](const Message& message) { return Store(dataId, message.dataId); });
}

Status OXEL_Msg_PutInt32(DataHandle handle, MessageId id, std::int32_t value) noexcept {
    return OXEL_Msg_PutUInt32(handle, id, static_cast<std::uint32_t>(value));
}

Status OXEL_Msg_PutUInt32(DataHandle handle, MessageId id, std::uint32_t value) noexcept {
    return With(handle, [&](Message& message) {
        message.Writable().Append({id, Kind::Integer, value, nullptr});
        return OXEL_SUCCESS;
    });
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
        return With(child, [&](const Message& inner) {
            // Counted before the parent is made writable: a message put into itself then gets a copy of its own.
            Counted nested(inner.body);
            outer.Writable().Append({inner.dataId, Kind::Data, 0, nested.Get()});
            nested.Keep();
            return OXEL_SUCCESS;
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
    return Lend(handle, id, index, Kind::String, text);
}

Status OXEL_Msg_GetConstWstrAt(DataHandle handle, MessageId id, std::uint32_t index, const WCHAR** text) noexcept {
    return Lend(handle, id, index, Kind::WString, text);
}

Status OXEL_Msg_GetDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept {
    return Get(handle, dataId, index, Kind::Data,
               [&](const Item& item) { return Create(dataId, Body::Nested(item), child); });
}

Status OXEL_Msg_ReadDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept {
    return OXEL_Msg_GetDataAt(handle, dataId, index, child);
}

}  // namespace oxel
