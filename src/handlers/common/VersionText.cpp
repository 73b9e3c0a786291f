#include "handlers/common/VersionText.h"

#include <boost/lexical_cast.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Log.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

template <typename Number>
bool Convert(const WString& text, std::uint32_t& number, const char* failure) try {
    std::string digits;
    std::ignore = WideToUtf8String(text.c_str(), digits);  // What does not convert is no number either.
    number = static_cast<std::uint32_t>(boost::lexical_cast<Number>(digits));
    return true;
} catch (const boost::bad_lexical_cast& error) {
    LOG_WARNING << "boost::lexical_cast<unsigned __int32>(" << text << failure << "Exception: " << error.what();
    return false;
}

}  // namespace

bool ReadDottedVersion(WStringView text, std::initializer_list<std::uint32_t*> numbers) {
    std::vector<WString> parts;
    SplitString(text, parts, TEXT("."));
    if (parts.size() != numbers.size()) {
        return false;
    }
    auto part = parts.begin();
    for (std::uint32_t* number : numbers) {
        if (!Convert<std::uint32_t>(*part++, *number, ") Fail. ")) {
            break;
        }
    }
    return true;
}

void ReadDecimalVersion(WStringView text, std::uint32_t& number) {
    Convert<std::int32_t>(WString(text), number, ") fail. ");
}

}  // namespace oxel
