#include <kitInstallation.h>
#include <tinyxml.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ScopeExit.h"

namespace {

constexpr std::size_t MAX_FILE_SIZE = 64 << 20;
constexpr int MAX_DEPTH = 256;
constexpr std::size_t NONE = std::string_view::npos;

std::optional<std::string> ReadWholeFile(const WCHAR* path) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const oxel::ScopeExit close([file] { CloseHandle(file); });

    std::string content;
    char block[4096];
    for (DWORD count = 0; content.size() <= MAX_FILE_SIZE && ReadFile(file, block, sizeof(block), &count, nullptr);) {
        if (count == 0) {
            return content;
        }
        content.append(block, count);
    }
    return std::nullopt;
}

/// The length of the comment or CDATA section that `text` begins with: 0 for other markup, npos when it does not end.
std::size_t VerbatimLength(std::string_view text) {
    for (const auto& [open, close] :
         {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<![CDATA[", "]]>"}}) {
        if (text.starts_with(open)) {
            const std::size_t end = text.find(close, open.size());
            return end != NONE ? end + close.size() : NONE;
        }
    }
    return 0;
}

/// The length of the tag that `text` begins with, or npos when it does not end. In a declaration TinyXML loses track
/// of the quotes at a blank, so none may stand between them.
std::size_t TagLength(std::string_view text) {
    const bool isDeclaration = text.size() > 2 && text[1] == '?' && (text[2] == 'x' || text[2] == 'X');
    char quote = 0;
    for (std::size_t at = 1; at < text.size() && text[at] != '<'; ++at) {
        if (quote == 0 && text[at] == '>') {
            return at + 1;
        }
        if (quote != 0 && isDeclaration && static_cast<unsigned char>(text[at]) <= ' ') {
            break;
        }
        if (text[at] == '"' || text[at] == '\'') {
            quote = quote == 0 ? text[at] : quote == text[at] ? char{} : quote;
        }
    }
    return NONE;
}

/// TinyXML takes all up to the next semicolon for a character's number, be there markup in between.
bool CharacterReferencesEnd(std::string_view text) {
    for (std::size_t at = text.find("&#"); at != NONE; at = text.find("&#", at + 1)) {
        const std::size_t end = text.find_first_not_of("x0123456789abcdefABCDEF", at + 2);
        if (end == NONE || text[end] != ';') {
            return false;
        }
    }
    return true;
}

/// TinyXML recurses once for each open element, so a hostile file could overflow the stack. Whatever would make it
/// see other tags than are counted here is refused too.
bool IsShallow(std::string_view xml) {
    int depth = 0;
    for (std::size_t at = xml.find('<'); at != NONE; at = xml.find('<')) {
        const std::string_view markup = xml.substr(at);
        const std::size_t verbatim = VerbatimLength(markup);
        const std::size_t length = verbatim != 0 ? verbatim : TagLength(markup);
        if (length == NONE || !CharacterReferencesEnd(xml.substr(0, verbatim != 0 ? at : at + length))) {
            return false;
        }
        if (markup[1] == '/') {
            --depth;
        } else if (markup[1] != '!' && markup[1] != '?' && markup[length - 2] != '/') {
            ++depth;
        }
        if (depth < 0 || depth > MAX_DEPTH) {
            return false;
        }
        xml = markup.substr(length);
    }
    return true;
}

}  // namespace

bool TiXmlLoadFile(TiXmlDocument& document, const WCHAR* path) noexcept {
    try {
        std::optional<std::string> content = ReadWholeFile(path);
        // As for TinyXML, the text ends at the first NUL.
        if (!content || !IsShallow(content->c_str())) {
            return false;
        }
        // In UTF-8 mode TinyXML steps over a lead byte's followers unseen, be they markup or the terminator.
        // Read bytewise, the texts come out as the same UTF-8.
        constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
        const std::size_t start = content->starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
        // A virtual call: the copy of TinyXML that made the document parses it, so that every node is made and
        // destroyed on the caller's side of the library boundary, by one copy of the runtime.
        document.Parse(content->c_str() + start, nullptr, TIXML_ENCODING_LEGACY);
        return !document.Error();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
