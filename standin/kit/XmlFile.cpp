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

/// The length of the markup that `text` begins with, or npos when it does not end.
std::size_t MarkupLength(std::string_view text) {
    for (const auto& [open, close] :
         {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<![CDATA[", "]]>"}}) {
        if (text.starts_with(open)) {
            const std::size_t end = text.find(close, open.size());
            return end != std::string_view::npos ? end + close.size() : end;
        }
    }
    char quote = 0;
    for (std::size_t at = 1; at < text.size() && text[at] != '<'; ++at) {
        if (quote == 0 && text[at] == '>') {
            return at + 1;
        }
        if (text[at] == '"' || text[at] == '\'') {
            quote = quote == 0 ? text[at] : quote == text[at] ? char{} : quote;
        }
    }
    return std::string_view::npos;
}

/// TinyXML recurses once for each open element, so a hostile file could overflow the stack.
bool IsShallow(std::string_view xml) {
    int depth = 0;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<')) {
        xml.remove_prefix(at);
        const std::size_t length = MarkupLength(xml);
        if (length == std::string_view::npos) {
            return false;
        }
        if (xml[1] == '/') {
            --depth;
        } else if (xml[1] != '!' && xml[1] != '?' && xml[length - 2] != '/') {
            ++depth;
        }
        if (depth < 0 || depth > MAX_DEPTH) {
            return false;
        }
        xml.remove_prefix(length);
    }
    return true;
}

}  // namespace

bool TiXmlLoadFile(TiXmlDocument& document, const WCHAR* path) noexcept {
    try {
        std::optional<std::string> content = ReadWholeFile(path);
        if (!content || !IsShallow(*content)) {
            return false;
        }
        // In UTF-8 mode TinyXML steps over a lead byte's followers unseen, be they markup or the terminator.
        // Read bytewise, the texts come out as the same UTF-8.
        constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
        const std::size_t start = content->starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
        document.Parse(content->c_str() + start, nullptr, TIXML_ENCODING_LEGACY);
        return !document.Error();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
