#include "support/Links.h"

namespace oxel::test {

bool MakeLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    std::filesystem::create_symlink(target, link);
    return true;
}

const char* WhatMakeLinkNeeds() {
    return "symbolic links";
}

}  // namespace oxel::test
