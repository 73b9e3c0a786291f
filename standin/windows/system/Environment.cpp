// The environment of a Windows service.

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/text/Unicode.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

struct Environment {
    std::shared_mutex mutex;
    std::map<WString, WString, LessNoCase> variables{
        {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
        {u"COMPUTERNAME", u"LOCALHOST"},
        {u"ComSpec", u"C:\\Windows\\System32\\cmd.exe"},
        {u"NUMBER_OF_PROCESSORS", ToUtf16(std::to_string(std::thread::hardware_concurrency()))},
        {u"OS", u"Windows_NT"},
        {u"Path", u"C:\\Windows\\System32;C:\\Windows"},
        {u"PATHEXT", u".COM;.EXE;.BAT;.CMD"},
        {u"PROCESSOR_ARCHITECTURE", u"AMD64"},
        {u"ProgramData", u"C:\\ProgramData"},
        {u"ProgramFiles", u"C:\\Program Files"},
        {u"SystemDrive", u"C:"},
        {u"SystemRoot", u"C:\\Windows"},
        {u"TEMP", u"C:\\Windows\\Temp"},
        {u"TMP", u"C:\\Windows\\Temp"},
        {u"USERNAME", u"SYSTEM"},
        {u"USERPROFILE", u"C:\\Windows\\System32\\config\\systemprofile"},
        {u"windir", u"C:\\Windows"},
    };
};

WString Expand(WStringView text) {
    auto& environment = Immortal<Environment>();
    const std::shared_lock lock(environment.mutex);
    WString result;
    while (!text.empty()) {
        // The sign that closes an unknown name may still open a known one.
        const std::size_t next = std::min(text.find(u'%', 1), text.size());
        const bool isName = text.front() == u'%' && next < text.size();
        const auto found = isName ? environment.variables.find(text.substr(1, next - 1)) : environment.variables.end();
        const bool known = found != environment.variables.end();
        result += known ? found->second : text.substr(0, next);
        text.remove_prefix(known ? next + 1 : next);
    }
    return result;
}

}  // namespace

DWORD ExpandEnvironmentStringsW(const WCHAR* text, WCHAR* buffer, DWORD capacity) {
    if (FaultInjected(__func__, ViewOrEmpty(text))) {
        return 0;
    }
    const WString expanded = Expand(ViewOrEmpty(text));
    const auto needed = static_cast<DWORD>(expanded.size() + 1);
    if (buffer && needed <= capacity) {
        std::copy_n(expanded.c_str(), needed, buffer);
    }
    return needed;
}

BOOL SetEnvironmentVariableW(const WCHAR* name, const WCHAR* value) {
    if (ViewOrEmpty(name).empty()) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    auto& environment = Immortal<Environment>();
    const std::scoped_lock lock(environment.mutex);
    if (value) {
        environment.variables[name] = value;
    } else {
        environment.variables.erase(name);
    }
    return TRUE;
}
