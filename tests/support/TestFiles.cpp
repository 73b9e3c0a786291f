#include "support/TestFiles.h"

#include <fstream>
#include <sstream>

#include "standin/portable/Paths.h"

namespace oxel::test {

std::filesystem::path HostPathOf(WStringView path) {
    return portable::ToHostPath(path).value();
}

WString MakeFile(WStringView path, std::string_view content) {
    const std::filesystem::path hostPath = HostPathOf(path);
    std::filesystem::create_directories(hostPath.parent_path());
    std::ofstream file(hostPath, std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file << content << std::flush;
    return WString(path);
}

std::string ContentOf(WStringView path) {
    std::ifstream file(HostPathOf(path), std::ios::binary);
    file.exceptions(std::ios::failbit);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace oxel::test
