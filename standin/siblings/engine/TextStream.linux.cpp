/*
 * Opens the caller's text in place with fmemopen, for reading only.
 */
#include "standin/siblings/engine/TextStream.h"

namespace oxel::standin {

TextStream OpenTextStream(std::string& text) {
    return TextStream(fmemopen(text.data(), text.size(), "r"));
}

}  // namespace oxel::standin
