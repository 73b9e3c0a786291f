/*
 * Answers the token and privilege calls in terms of Unix users. OpenProcessToken finds the
 * effective user of a process and puts it behind a handle, together with the access asked for.
 * Later calls get the token back through TokenOf, which checks that access. GetTokenInformation
 * turns the user into a SID, while AdjustTokenPrivileges sets flags in one table shared by the
 * whole process. IsPrivilegeEnabled reads that table, so a privilege counts only after it has been
 * enabled through a token.
 */
#include "standin/windows/security/Tokens.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/system/Process.h"
#include "standin/windows/text/Unicode.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

// Users and groups get separate branches below this authority, so user 1000 is S-1-22-1-1000 and
// group 1000 is S-1-22-2-1000.
constexpr SID_IDENTIFIER_AUTHORITY UNIX_AUTHORITY{{0, 0, 0, 0, 0, 22}};
constexpr DWORD UNIX_USERS_RID = 1;
constexpr DWORD UNIX_GROUPS_RID = 2;

struct Privilege {
    WStringView name;
    DWORD luid;
    bool held;  ///< By this process; no other holds any.
    // Atomic, because one thread may ask for the privilege while another adjusts it.
    std::atomic<bool> enabled = false;
};

// Constant initialization makes the table ready before any constructor of a global object runs.
constinit std::array<Privilege, 5> g_privileges{{
    {u"SeCreateTokenPrivilege", 2, false},
    {u"SeTcbPrivilege", 7, false},
    {u"SeBackupPrivilege", 17, true},
    {u"SeRestorePrivilege", 18, true},
    {u"SeDebugPrivilege", 20, true},
}};

Privilege* FindPrivilege(WStringView name) {
    const auto found = std::ranges::find_if(g_privileges, [&](auto& p) { return CompareNoCase(p.name, name) == 0; });
    return found != g_privileges.end() ? &*found : nullptr;
}

// The user is read once, when the token is opened. A later change of the process's user does not
// show in it.
struct Token final : KernelObject {
    Token(uid_t userId, bool ofThisProcess, DWORD grantedAccess)
        : user(userId), own(ofThisProcess), access(grantedAccess) {}

    const uid_t user;
    const bool own;
    const DWORD access;
};

// Null means that the call must fail. When the token exists but lacks a needed right, the last
// error is set here.
std::shared_ptr<Token> TokenOf(HANDLE handle, DWORD neededAccess) {
    auto token = ObjectOf<Token>(handle);
    if (token && (token->access & neededAccess) != neededAccess) {
        return Fail<std::shared_ptr<Token>>(ERROR_ACCESS_DENIED);
    }
    return token;
}

// None when the process has ended or its status cannot be read.
std::optional<uid_t> EffectiveUserOf(pid_t process) {
    if (process == getpid()) {
        return geteuid();
    }
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    // Reads the first word of each line and skips the rest. From "Uid: 1000 0 0 0" it takes the
    // second number, so the effective user is 0.
    for (std::string label; status >> label; status.ignore(std::numeric_limits<std::streamsize>::max(), '\n')) {
        if (uid_t real = 0, effective = 0; label == "Uid:" && status >> real >> effective) {
            return effective;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<BYTE> oxel::standin::SidOfUser(uid_t user) {
    // Root is presented as the local system account, so IsWellKnownSid recognizes it as
    // WinLocalSystemSid.
    return user == 0 ? MakeSid(SECURITY_NT_AUTHORITY, std::array{SECURITY_LOCAL_SYSTEM_RID})
                     : MakeSid(UNIX_AUTHORITY, std::array{UNIX_USERS_RID, DWORD{user}});
}

std::vector<BYTE> oxel::standin::SidOfGroup(gid_t group) {
    return MakeSid(UNIX_AUTHORITY, std::array{UNIX_GROUPS_RID, DWORD{group}});
}

bool oxel::standin::IsPrivilegeEnabled(const WCHAR* name) {
    const Privilege* privilege = FindPrivilege(name);
    // An unknown name counts as not enabled. So does a privilege that is not held, since
    // AdjustTokenPrivileges never sets its flag.
    return privilege && privilege->enabled;
}

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
    const auto object = ProcessOf(process, PROCESS_QUERY_LIMITED_INFORMATION);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    const std::optional<uid_t> user = EffectiveUserOf(object->id);
    if (!user) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    *token = AddHandle(std::make_shared<Token>(*user, object->id == getpid(), access));
    return *token != nullptr;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS, void* buffer, DWORD capacity, DWORD* needed) {
    const auto object = TokenOf(token, TOKEN_QUERY);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    // The answer is one block, the struct followed by the SID it points to. In a 64-bit build,
    // user 1000 needs 16 + 16 = 32 bytes.
    const std::vector<BYTE> sid = SidOfUser(object->user);
    *needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
    // The needed size has been stored by now, so the caller can try again with a buffer that fits.
    if (capacity < *needed) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The SID pointer leads into the caller's own buffer, so it is valid only as long as that
    // buffer is and does not survive copying the bytes elsewhere.
    auto* user = static_cast<TOKEN_USER*>(buffer);
    *user = {{.Sid = std::memcpy(user + 1, sid.data(), sid.size())}};
    return TRUE;
}

BOOL LookupPrivilegeValueW(const WCHAR*, const WCHAR* name, LUID* luid) {
    if (FaultInjected(__func__, ViewOrEmpty(name))) {
        return FALSE;
    }
    const Privilege* privilege = FindPrivilege(ViewOrEmpty(name));
    if (!privilege) {
        return Fail(ERROR_NO_SUCH_PRIVILEGE);
    }
    *luid = {privilege->luid, 0};
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* state, DWORD, TOKEN_PRIVILEGES* previous,
                           DWORD*) {
    const auto object = TokenOf(token, TOKEN_ADJUST_PRIVILEGES);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    if (disableAll || previous) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    // The call returns TRUE even when some privileges were refused, and the last error alone tells
    // the difference. It must therefore be cleared first, or an old error would look like a
    // refusal.
    SetLastError(ERROR_SUCCESS);
    // The struct declares its array with a nominal length, and PrivilegeCount gives the real one.
    for (const LUID_AND_ATTRIBUTES& wanted : std::span(&state->Privileges[0], state->PrivilegeCount)) {
        const auto privilege = std::ranges::find(g_privileges, wanted.Luid.LowPart, &Privilege::luid);
        // The table describes this process, so a token of another process must not change it. One
        // refused entry does not stop those after it.
        if (object->own && privilege != g_privileges.end() && privilege->held) {
            privilege->enabled = (wanted.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        } else {
            SetLastError(ERROR_NOT_ALL_ASSIGNED);
        }
    }
    return TRUE;
}
