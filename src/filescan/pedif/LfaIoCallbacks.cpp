/*
 * Implements the read, seek and size functions through which the I/O plug-in reaches an open
 * CLFAIoObject. Each gets the table back as its first argument and finds the file through it, so
 * table and file must both last as long as the plug-in may call. File work runs inside
 * GuardCallback, which is given the answer that stands for a failure.
 */
#include "filescan/pedif/LfaIoCallbacks.h"

#include <utility>

#include "callbacks/CallbackGuard.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

constexpr auto NO_ANSWER = static_cast<std::int32_t>(IO_FAILED);

/// The file's positions have 32 bits. An offset that has more must fail, and not land on other bytes.
std::uint32_t Seek(CLFAIoObject& file, std::integral auto offset, DWORD origin) {
    // From the beginning an offset is unsigned, otherwise signed. So 3,000,000,000 is accepted
    // from the beginning, where lseek gets the same 32 bits as a negative number, but refused from
    // the current position. There -16 is fine, while from the beginning it is refused.
    const bool fits = origin == FILE_BEGIN ? std::in_range<std::uint32_t>(offset) : std::in_range<std::int32_t>(offset);
    return fits ? file.lseek(static_cast<std::int32_t>(offset), origin) : IO_FAILED;
}

Status LfaIoReadCallback(LfaIoCallbacks* table, void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                         const std::uint64_t* offset) noexcept {
    if (table == nullptr || buffer == nullptr) {
        return OXEL_KORA_PARAM_ERR;
    }
    if (table->file == nullptr || size == 0) {
        return {};
    }
    return GuardCallback("LfaIoReadCallback", OXEL_KORA_READ_ERR, [&] {
        // Offset 0 reads on and does not rewind: the plug-in may rely on that.
        if (offset != nullptr && *offset != 0 && Seek(*table->file, *offset, FILE_BEGIN) == IO_FAILED) {
            return OXEL_KORA_READ_ERR;
        }
        // Fewer bytes than asked for are no error; the caller learns of them through `bytesRead`.
        const std::uint32_t count = table->file->read(size, buffer);
        if (count == IO_FAILED) {
            return OXEL_KORA_READ_ERR;
        }
        if (bytesRead != nullptr) {
            *bytesRead = count;
        }
        return Status{};
    });
}

std::int32_t LfaIoSeekCallback(LfaIoCallbacks* table, std::int64_t offset, std::int32_t origin) noexcept {
    if (table == nullptr || table->file == nullptr) {
        return NO_ANSWER;
    }
    return GuardCallback("LfaIoSeekCallback", NO_ANSWER,
                         [&] { return static_cast<std::int32_t>(Seek(*table->file, offset, origin)); });
}

// There is no status to return, so a missing file or a failure shows as NO_ANSWER in `*size`.
void LfaIoGetSizeCallback(LfaIoCallbacks* table, std::uint64_t, std::int64_t* size) noexcept {
    if (table != nullptr && size != nullptr) {
        *size = GuardCallback("LfaIoGetSizeCallback", NO_ANSWER, [&] {
            return table->file != nullptr ? static_cast<std::int32_t>(table->file->size()) : NO_ANSWER;
        });
    }
}

}  // namespace

LfaIoCallbacks LfaIoCallbacksOf(CLFAIoObject& file) {
    return {.read = &LfaIoReadCallback, .seek = &LfaIoSeekCallback, .getSize = &LfaIoGetSizeCallback, .file = &file};
}

}  // namespace oxel
