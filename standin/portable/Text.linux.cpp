#include "standin/portable/Text.h"

#include "standin/windows/text/Unicode.h"

// The Windows stand-in converts as its MultiByteToWideChar does.
oxel::WString oxel::portable::ToUtf16(std::string_view text) {
    return standin::ToUtf16(text);
}

std::string oxel::portable::ToUtf8(WStringView text) {
    return standin::ToUtf8(text);
}
