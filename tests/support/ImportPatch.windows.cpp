#include "support/ImportPatch.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "support/SlimLock.h"

namespace oxel::test {

/// The live patches, oldest first: a patch's successor on the same slots is the one that calls on to it.
struct ImportPatches {
    static SlimLock& Mutex() {
        static SlimLock mutex;
        return mutex;
    }
    static std::vector<ImportPatch*>& Live() {
        static std::vector<ImportPatch*> live;
        return live;
    }
};

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool StartsWithText(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

// The api-ms-win-* and ext-ms-* sets forward to the library that implements the function.
bool ImportsFrom(std::string_view imported, std::string_view library) {
    return SameText(imported, library) || StartsWithText(imported, "api-ms-win-") ||
           StartsWithText(imported, "ext-ms-");
}

// The module's import slots of the function: one for each descriptor that names it.
std::vector<void**> SlotsOf(void* module, std::string_view library, std::string_view function) {
    auto* const base = static_cast<BYTE*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<void**> slots;
    if (directory.VirtualAddress == 0) {
        return slots;
    }
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // Without the names' table, a bound import's slots cannot be told apart.
        if (descriptor->OriginalFirstThunk == 0 ||
            !ImportsFrom(reinterpret_cast<const char*>(base + descriptor->Name), library)) {
            continue;
        }
        const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::string_view(reinterpret_cast<const char*>(byName->Name)) == function) {
                slots.push_back(reinterpret_cast<void**>(&slot->u1.Function));
            }
        }
    }
    return slots;
}

// Every slot or none: a slot left written by a patch that then failed would call a replacement that no patch owns.
void Write(const std::vector<void**>& slots, void* target) {
    std::vector<DWORD> protections(slots.size());
    // Slots may share a page, so protections are put back in the reverse order of their change.
    const auto restore = [&](std::size_t count) {
        while (count-- > 0) {
            VirtualProtect(slots[count], sizeof(void*), protections[count], &protections[count]);
        }
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!VirtualProtect(slots[i], sizeof(void*), PAGE_READWRITE, &protections[i])) {
            restore(i);
            throw std::runtime_error("The import table cannot be made writable");
        }
    }
    for (void** slot : slots) {
        *slot = target;  // One aligned word: a call on another thread sees the old target or the new one.
    }
    restore(slots.size());
    FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
}

}  // namespace

ImportPatch::ImportPatch(std::string_view library, std::string_view function, void* replacement)
    : ImportPatch(GetModuleHandleW(nullptr), library, function, replacement) {}

ImportPatch::ImportPatch(void* module, std::string_view library, std::string_view function, void* replacement)
    : m_function(function), m_slots(SlotsOf(module, library, function)), m_replacement(replacement) {
    if (m_slots.empty()) {
        throw std::runtime_error(std::string(module == GetModuleHandleW(nullptr) ? "The test program" : "The module") +
                                 " does not import " + m_function + " from " + std::string(library));
    }
    const std::scoped_lock lock(ImportPatches::Mutex());
    m_original = *m_slots.front();
    Write(m_slots, m_replacement);
    ImportPatches::Live().push_back(this);
}

ImportPatch::~ImportPatch() {
    const std::scoped_lock lock(ImportPatches::Mutex());
    std::vector<ImportPatch*>& live = ImportPatches::Live();
    const auto self = std::ranges::find(live, this);
    const auto above = std::find_if(
        self + 1, live.end(), [this](const ImportPatch* other) { return other->m_slots.front() == m_slots.front(); });
    if (above == live.end()) {
        Write(m_slots, m_original);
    } else {
        (*above)->m_original = m_original.load();  // The later patch now calls on to what this one did.
    }
    live.erase(self);
}

void* ImportPatch::Original() const {
    return m_original;
}

}  // namespace oxel::test
