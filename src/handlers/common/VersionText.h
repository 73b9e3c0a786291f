// Reads the version texts of the spyware and cleanup engines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/WString.h"

namespace oxel {

/// Stores the parts of a text such as "6.2.4008" in `numbers`; false, and nothing stored, unless there are just as
/// many. A part that is no number is logged, and leaves its own and the later ones as they were.
[[nodiscard]] bool ReadDottedVersion(WStringView text, std::initializer_list<std::uint32_t*> numbers);

/// The same for a version that is one signed number. Its bits are stored.
void ReadDecimalVersion(WStringView text, std::uint32_t& number);

}  // namespace oxel
