// Makes statuses and file names, which may hold any byte, fit to print.
#pragma once

#include <string>
#include <string_view>

#include "platform/abi/Status.h"

namespace oxel::standin {

/// Control characters and bytes that are not UTF-8 become \xNN.
std::string EscapeForTerminal(std::string_view text);

/// A JSON string, with its quotes. A byte that is not UTF-8 becomes the lone surrogate U+DCNN, which loses nothing.
std::string QuoteForJson(std::string_view text);

/// As in "0xE00F000A".
std::string StatusText(Status status);

}  // namespace oxel::standin
