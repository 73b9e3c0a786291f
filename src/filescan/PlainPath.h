// A path in the form in which users configure it, which is the form in which it is matched.
#pragma once

#include "platform/WString.h"
#include "scanmanager/filters/PathServices.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/Text.h"

namespace oxel {

/// The path without its long-path prefix. It borrows the terminated `path`; only a network path needs a copy.
class PlainPath {
public:
    explicit PlainPath(const WCHAR* path) : m_text(path) {
        const WStringView whole = path;
        if (StartsWithNoCase(whole, TEXT("\\\\?\\UNC\\"))) {
            m_copy = whole;
            m_text = StripLongPathPrefix(m_copy.data());
        } else if (whole.starts_with(LONG_PATH_PREFIX)) {
            m_text += LONG_PATH_PREFIX.size();
        }
    }
    PlainPath(const PlainPath&) = delete;
    PlainPath& operator=(const PlainPath&) = delete;

    [[nodiscard]] const WCHAR* CStr() const { return m_text; }
    [[nodiscard]] WStringView View() const { return m_text; }

private:
    WString m_copy;
    const WCHAR* m_text;
};

/// What the file scan and the process scan keep a file under in a request's visited paths.
[[nodiscard]] inline WString VisitedKeyOf(WStringView path) {
    return ToLower(WString(RemoveLongPathPrefix(path)));
}

}  // namespace oxel
