// Why the engine could not scan all of an object, and how each reason is told to the module and to the user.
#pragma once

#include <cstdint>

#include "platform/abi/Status.h"

namespace oxel::standin {

/// The values are engine codes, as a callback finds them in its control block.
///
/// Those that can strike an archive member are codes that the module only reports. With most others it would cancel
/// the action that an earlier member called for, and KORA_ERR_ZIP_CRC it would take for clean.
enum class Fault : std::int32_t {
    None = 0,
    CannotOpen = -87,
    CannotRead = -96,
    Stopped = -88,
    TooLarge = -93,
    Password = -92,
    Damaged = -91,
    TooDeep = -82,
    NotExtracted = -81,
    ExpandsTooFar = -76,
    MatchFailed = -74,
};

struct FaultDescription {
    Status status{};
    const char* reason = nullptr;
};

constexpr FaultDescription Describe(Fault fault) {
    switch (fault) {
        case Fault::None:
            return {OXEL_KORA_NO_VIRUS, "scanned"};
        case Fault::CannotOpen:
            return {OXEL_KORA_ACCESS_ERR, "not scanned: cannot be opened"};
        case Fault::CannotRead:
            return {OXEL_KORA_READ_ERR, "not scanned: cannot be read"};
        case Fault::Stopped:
            return {OXEL_KORA_BREAK_ERR, "not fully scanned: stopped"};
        case Fault::TooLarge:
            return {Status{0xE00F0016}, "not scanned: larger than the size limit"};
        case Fault::Password:
            return {OXEL_KORA_PASSWORD_PROTECTED, "not fully scanned: protected by a password"};
        case Fault::Damaged:
            return {Status{0xE00F0018}, "not fully scanned: damaged, or packed in an unknown way"};
        case Fault::TooDeep:
            return {Status{0xE00F0021}, "not fully scanned: too many layers of archives"};
        case Fault::NotExtracted:
            return {Status{0xE00F0022}, "not fully scanned: the archive was left closed"};
        case Fault::ExpandsTooFar:
            return {Status{0xE00F0027}, "not fully scanned: expands beyond the limit"};
        case Fault::MatchFailed:
            return {Status{0xE00F0029}, "not fully scanned: the rules could not be matched"};
    }
    return {OXEL_ERR_FAIL, "not scanned"};
}

}  // namespace oxel::standin
