// From the file reference number in a change-journal record to the file's path.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/WString.h"

namespace oxel {

/// Gives the name from the volume's root on, beginning with a backslash. `length` comes as the buffer's capacity in
/// characters and leaves as the name's length; when the name does not fit, the result is false and `length` the
/// capacity that it needs. After any other failure it is unchanged.
bool QueryFileNameByFrn(HANDLE volume, std::uint64_t frn, WCHAR* buffer, std::size_t& length);

/// `volumePath` ends with a backslash. A file that no longer exists gives false, and is not logged.
bool GetFullPathByFrn(WStringView volumePath, HANDLE volume, std::uint64_t frn, WString& path);

}  // namespace oxel
