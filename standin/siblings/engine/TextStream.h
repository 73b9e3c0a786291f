// A text in memory, read as a stream of the C library, for libyara's compiler, which takes a file name only with a
// stream.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace oxel::standin {

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using TextStream = std::unique_ptr<std::FILE, StreamCloser>;

/// Null when it cannot be made. The text must outlive the stream.
[[nodiscard]] TextStream OpenTextStream(std::string& text);

}  // namespace oxel::standin
