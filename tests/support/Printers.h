// How a failed expectation shows the platform's types.
#pragma once

#include <ostream>

#include "platform/abi/Flags.h"
#include "support/siblings/TestOrganizer.h"

namespace oxel {

// GoogleTest finds PrintTo by argument-dependent lookup, so an overload has to stand in its type's
// namespace.
inline void PrintTo(Status status, std::ostream* out) {
    *out << "0x" << std::hex << std::uppercase << ToUnderlying(status) << std::dec;
}

// The unary plus promotes the bits to at least int; an 8-bit value would otherwise be printed as a
// character.
template <typename Enum>
void PrintTo(Flags<Enum> flags, std::ostream* out) {
    *out << "flags 0x" << std::hex << +flags.Bits() << std::dec;
}

inline void PrintTo(InterfaceId id, std::ostream* out) {
    *out << '{' << id.group << ", " << id.id << '}';
}

namespace test {

inline void PrintTo(SiblingCall call, std::ostream* out) {
    *out << "command " << call.command << " to ";
    PrintTo(call.sibling, out);
}

}  // namespace test
}  // namespace oxel
