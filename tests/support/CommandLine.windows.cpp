#include "support/CommandLine.h"

#include "standin/portable/Text.h"

namespace oxel::test {

WString CommandLine(const std::vector<std::string>& command) {
    WString line;
    for (const std::string& word : command) {
        if (!line.empty()) {
            line += TEXT(' ');
        }
        line += TEXT('"');
        std::size_t backslashes = 0;
        for (const WCHAR character : portable::ToUtf16(word)) {
            if (character == TEXT('\\')) {
                ++backslashes;
                continue;
            }
            line.append(character == TEXT('"') ? 2 * backslashes + 1 : backslashes, TEXT('\\'));
            backslashes = 0;
            line += character;
        }
        line.append(2 * backslashes, TEXT('\\'));
        line += TEXT('"');
    }
    return line;
}

}  // namespace oxel::test
