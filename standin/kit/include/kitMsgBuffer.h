// Stands in for the platform's message-buffer library: trees of typed items addressed by numeric ids.
//
// An operation that fills a handle first releases what that handle held, and leaves it alone when it fails. A missing
// item gives OXEL_ERR_NOT_FOUND; the null handle, an item of another type or too small a buffer OXEL_INVALID_PARAM.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Status.h"

extern "C" {
namespace oxel {

Status OXEL_Msg_CreateDataHandle(MessageId dataId, DataHandle* created) noexcept;
Status OXEL_Msg_DestroyDataHandle(DataHandle* handle) noexcept;
Status OXEL_Msg_ShareDataHandle(DataHandle handle, DataHandle* shared) noexcept;
Status OXEL_Msg_DuplicateDataHandle(DataHandle handle, DataHandle* copy) noexcept;

Status OXEL_Msg_Clear(DataHandle* handle) noexcept;
Status OXEL_Msg_Erase(DataHandle handle, MessageId id, std::uint32_t index) noexcept;
Status OXEL_Msg_GetSizeOf(DataHandle handle, MessageId id, std::uint32_t* count) noexcept;
Status OXEL_Msg_GetNameID(DataHandle handle, MessageId* dataId) noexcept;

// Lengths leave out the terminator, and count characters for wide text.
Status OXEL_Msg_PutInt32(DataHandle handle, MessageId id, std::int32_t value) noexcept;
Status OXEL_Msg_PutUInt32(DataHandle handle, MessageId id, std::uint32_t value) noexcept;
Status OXEL_Msg_PutString(DataHandle handle, MessageId id, const char* text, std::uint32_t length) noexcept;
Status OXEL_Msg_PutWString(DataHandle handle, MessageId id, const WCHAR* text, std::uint32_t length) noexcept;
Status OXEL_Msg_PutBinary(DataHandle handle, MessageId id, const void* bytes, std::uint32_t length) noexcept;
Status OXEL_Msg_PutData(DataHandle parent, DataHandle child) noexcept;

// Either kind of integer can be read as the other.
Status OXEL_Msg_GetInt32At(DataHandle handle, MessageId id, std::uint32_t index, std::int32_t* value) noexcept;
Status OXEL_Msg_GetUInt32At(DataHandle handle, MessageId id, std::uint32_t index, std::uint32_t* value) noexcept;

// A null buffer asks for the length only. The places of a text's buffer must take its terminator too.
Status OXEL_Msg_GetStringAt(DataHandle handle, MessageId id, std::uint32_t index, char* buffer, std::uint32_t places,
                            std::uint32_t* length) noexcept;
Status OXEL_Msg_GetWStringAt(DataHandle handle, MessageId id, std::uint32_t index, WCHAR* buffer, std::uint32_t places,
                             std::uint32_t* length) noexcept;
Status OXEL_Msg_GetBinaryAt(DataHandle handle, MessageId id, std::uint32_t index, void* buffer, std::uint32_t places,
                            std::uint32_t* length) noexcept;

// The text stays where it is until its item is erased or the message is gone.
Status OXEL_Msg_GetConstStrAt(DataHandle handle, MessageId id, std::uint32_t index, const char** text) noexcept;
Status OXEL_Msg_GetConstWstrAt(DataHandle handle, MessageId id, std::uint32_t index, const WCHAR** text) noexcept;

// Both give a copy: changing it does not change the parent.
Status OXEL_Msg_GetDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept;
Status OXEL_Msg_ReadDataAt(DataHandle handle, MessageId dataId, std::uint32_t index, DataHandle* child) noexcept;

}  // namespace oxel
}
