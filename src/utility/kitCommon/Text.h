// Conversions between narrow and wide text, and small string helpers. None of them throws on bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/WString.h"
#include "platform/abi/Digests.h"
#include "platform/abi/Status.h"

namespace oxel {

/// Clears `wide` first.
Status MultiByteToWide(const char* text, WString& wide, UINT codePage);
Status MultiByteToWideString(const std::string& text, WString& wide, UINT codePage);

/// Converts `length` characters, or with -1 the text and its terminator. `buffer` is null or from `malloc`; it is
/// replaced by a new, terminated one that the caller frees.
Status WideToMultiByte(const WCHAR* text, int length, char*& buffer, int& bytesWritten, UINT codePage);

/// Clears `narrow` first.
Status WideToMultiByteString(const WCHAR* text, std::string& narrow, UINT codePage);

/// Leaves `utf8` as it is for a null text.
Status WideToUtf8String(const WCHAR* text, std::string& utf8);

/// The 40 lower-case hexadecimal digits of a 20-byte digest. Leaves `hex` as it is for a null digest.
void DigestToHex(const std::uint8_t* digest, std::string& hex);

/// The same digits, for a log line.
[[nodiscard]] std::string HexOf(const Sha1Digest& digest);

enum class ReplaceMode {
    /// Searches from the start after each replacement, so that a match that a replacement makes with the text around
    /// it is replaced too, as in collapsing runs. Refused unless the replacement is shorter than the text to find.
    Restart,
    Continue,  ///< Searches on behind each replacement.
};

/// Case-sensitive. None of the three texts may be empty.
Status ReplaceAll(WString& text, WStringView find, WStringView replacement, ReplaceMode mode);

/// Appends the non-empty runs between any of the delimiter characters.
void SplitString(WStringView text, std::vector<WString>& parts, WStringView delimiters);

/// A character's case by the system's invariant tables, whatever the locale. A letter whose case does not pair one to
/// one keeps its own, so a look-alike such as the Kelvin sign never equals "k" and no file hides behind an exclusion
/// that does not name it.
[[nodiscard]] WCHAR LowerCase(WCHAR character);
[[nodiscard]] WCHAR UpperCase(WCHAR character);

/// Lower-cases character by character, as `LowerCase`.
[[nodiscard]] WString ToLower(WString text);

/// Compare as `LowerCase` folds.
[[nodiscard]] bool EqualsNoCase(WStringView left, WStringView right);
[[nodiscard]] bool StartsWithNoCase(WStringView text, WStringView prefix);

}  // namespace oxel
