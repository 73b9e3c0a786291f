#include "standin/host/Target.h"

#include "standin/portable/Paths.h"

namespace oxel::standin {

namespace fs = std::filesystem;

Target ResolveTarget(const std::string& given) {
    Target target{.given = given};
    std::error_code error;
    target.path = portable::CanonicalPath(portable::PathOfOperand(given), error);
    if (!error) {
        error = portable::CheckReadable(target.path);
    }
    if (error) {
        target.problem = error.message();
        return target;
    }
    target.isFolder = fs::is_directory(target.path, error);
    if (!target.isFolder && !fs::is_regular_file(target.path, error)) {
        target.problem = "neither a file nor a folder";
    }
    target.windowsPath = portable::ToWindowsPath(target.path).value();
    return target;
}

}  // namespace oxel::standin
