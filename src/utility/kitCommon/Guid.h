// GUIDs in their 36-character text form.
#pragma once

#include <cstddef>
#include <string>

namespace oxel {

/// The GUID of this process: made by the first call, the same for every later one.
bool CreateGuidStringA(std::string& guid);

/// A new GUID with each call. Fails, leaving the buffer as it is, when the text and its terminator do not fit.
bool CreateGuidStringBuf(char* buffer, std::size_t size);

}  // namespace oxel
