// Redirects, in the test program, its imports of one Windows function, so that a test can answer for Windows.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::test {

/// While it lives, every import of `function` from `library` (matched without case; the api-ms-win-* sets that
/// forward to it count as it) in the test program's import table calls `replacement`. The module is linked into the
/// test program, so its calls go through that table; calls made inside a system library do not. A function reached
/// through GetProcAddress has no import: patch GetProcAddress itself. Patches of one function nest; each calls on to
/// what was there before it, and ending one in any order leaves the others in place. Throws, naming the function,
/// where the program does not import it. The compiler may keep an import's target in a register within one function,
/// so a function that is already running when a patch starts can go on calling the old target.
class ImportPatch {
public:
    ImportPatch(std::string_view library, std::string_view function, void* replacement);
    /// The same in the import table of another module of the process, such as a DLL of the program's own, given by
    /// its handle; its calls from elsewhere are not redirected.
    ImportPatch(void* module, std::string_view library, std::string_view function, void* replacement);
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    ~ImportPatch();

    /// What the import called before this patch: the system's function, or the patch beneath this one.
    [[nodiscard]] void* Original() const;

private:
    friend struct ImportPatches;

    std::string m_function;
    std::vector<void**> m_slots;
    void* m_replacement;
    std::atomic<void*> m_original = nullptr;  // Written under the patches' lock, read by each patched call.
};

/// An `ImportPatch` that keeps the function's type: `TypedImportPatch<decltype(CreateFileW)> p("kernel32.dll", ...)`.
template <class Function>
class TypedImportPatch {
public:
    TypedImportPatch(std::string_view library, std::string_view function, Function* replacement)
        : m_patch(library, function, reinterpret_cast<void*>(replacement)) {}
    TypedImportPatch(void* module, std::string_view library, std::string_view function, Function* replacement)
        : m_patch(module, library, function, reinterpret_cast<void*>(replacement)) {}

    [[nodiscard]] Function* Original() const { return reinterpret_cast<Function*>(m_patch.Original()); }

private:
    ImportPatch m_patch;
};

/// The base of what a set of patches answers from, while it lives: `struct Patch : LivePatches<Patch>`, with its
/// patches as its last members. It is found before they are written, since a redirected call may come on any thread
/// once one is, and until they are undone. One lives at a time; `owner` names it where a second would.
template <class Self>
class LivePatches {
public:
    LivePatches(const LivePatches&) = delete;
    LivePatches& operator=(const LivePatches&) = delete;

    /// For the replacements, which the patches reach only while it lives.
    static Self& Live() { return static_cast<Self&>(*s_live.load()); }

protected:
    explicit LivePatches(std::string_view owner) {
        LivePatches* none = nullptr;
        if (!s_live.compare_exchange_strong(none, this)) {
            throw std::logic_error("Only one " + std::string(owner) + " may live at a time");
        }
    }
    ~LivePatches() { s_live = nullptr; }

private:
    static inline std::atomic<LivePatches*> s_live = nullptr;
};

}  // namespace oxel::test
