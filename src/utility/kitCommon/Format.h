// printf-style formatting into a wide string. As everywhere on Windows, %s takes wide text and %S narrow text.
#pragma once

#include <cstdarg>
#include <cstddef>

#include <windows.h>

#include "platform/WString.h"

namespace oxel {

/// Leaves `text` as it is when memory runs out.
void Format(WString& text, const WCHAR* format, ...);
void FormatV(WString& text, const WCHAR* format, va_list arguments);

/// Takes the next argument as a double; gives a length that its "%f" text does not exceed.
std::size_t GetItemLengthF(va_list& arguments, int width, int precision);

}  // namespace oxel
