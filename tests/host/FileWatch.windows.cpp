#include "FileWatch.h"

#include <stdexcept>

namespace oxel::test {

struct FileWatch::Watch {};

FileWatch::FileWatch(const std::filesystem::path& watched) {
    throw std::logic_error("the system gives no notice of the use of " + watched.string());
}

FileWatch::~FileWatch() = default;

bool FileWatch::WaitForUse() {
    return false;  // never reached: no watch is made
}

bool FileWatch::SeesUse() {
    return false;
}

}  // namespace oxel::test
