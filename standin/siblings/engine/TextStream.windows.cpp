#include "standin/siblings/engine/TextStream.h"

#include <windows.h>

namespace oxel::standin {

// The C library has no stream of memory here, so the text goes through a temporary file that is never named to
// anyone and goes when the stream is closed ("D").
TextStream OpenTextStream(std::string& text) {
    WCHAR folder[MAX_PATH + 1] = {};
    WCHAR name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"yar", 0, name) == 0) {
        return nullptr;
    }
    TextStream stream(_wfopen(name, L"w+bD"));
    if (!stream || std::fwrite(text.data(), 1, text.size(), stream.get()) != text.size() ||
        std::fseek(stream.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    return stream;
}

}  // namespace oxel::standin
