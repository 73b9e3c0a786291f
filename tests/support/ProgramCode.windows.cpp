/*
 * Reads the COFF symbol table from the running executable's own file, turns it into a list of
 * function addresses sorted upwards, and marks each as ours or a library's by its mangled name.
 * Queries are then a binary search in that list. The addresses are reckoned from the base at which
 * the program is loaded, so they compare directly with code pointers of this process. A table that
 * is absent or cut short gives an empty list, with which no function's start is known.
 */
#include "support/ProgramCode.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::test {
namespace {

struct Function {
    std::uintptr_t address;
    bool ours;
};

// The symbol table's record, which the file packs into 18 bytes.
#pragma pack(push, 2)
struct SymbolRecord {
    // A name of up to eight characters stands in the record itself, with no null when it fills all
    // eight. For a longer one zeroes is 0 and offset leads into the string table.
    union {
        char shortName[8];
        struct {
            DWORD zeroes;
            DWORD offset;
        } longName;
    } name;
    DWORD value;
    SHORT section;
    WORD type;
    BYTE storageClass;
    BYTE auxiliaryCount;
};
#pragma pack(pop)
static_assert(sizeof(SymbolRecord) == 18);

constexpr WORD FUNCTION_TYPE = 0x20;
constexpr BYTE EXTERNAL_CLASS = 2;
constexpr BYTE STATIC_CLASS = 3;

bool StartsWith(std::string_view text, std::string_view start) {
    return text.starts_with(start);
}

// A library's function: its outermost namespace is one of the libraries' and it was not made for the module's code
// (a template that the module instantiated, with the module's code inlined, mentions the module's namespace).
bool IsLibraryFunction(std::string_view name) {
    // The prefixes are mangled names: _ZNSt opens a name nested in std, _ZNK one of a const member
    // function, and _ZZN something local to a function. 4oxel is the namespace with its length in
    // front, so a std::vector of an oxel type starts with a library's prefix and still counts as
    // ours.
    constexpr std::string_view LIBRARY_PREFIXES[] = {"_ZNSt",         "_ZNKSt",      "_ZSt",         "_ZZNSt",
                                                     "_ZZNKSt",       "_ZN5boost",   "_ZNK5boost",   "_ZZN5boost",
                                                     "_ZZNK5boost",   "_ZN7testing", "_ZNK7testing", "_ZZN7testing",
                                                     "_ZN9__gnu_cxx", "__mingw",     "_mingw",       "mingw"};
    return std::ranges::any_of(LIBRARY_PREFIXES, [&](std::string_view prefix) { return StartsWith(name, prefix); }) &&
           name.find("4oxel") == std::string_view::npos;
}

bool IsThreadLibraryFunction(std::string_view name) {
    return StartsWith(name, "pthread_") || StartsWith(name, "_pthread") || StartsWith(name, "__pthread");
}

std::vector<char> ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Null when the record would run past the file's end, so an empty or shortened file is noticed
// before anything is read from it.
template <class Record>
const Record* At(const std::vector<char>& file, std::size_t offset) {
    return offset + sizeof(Record) <= file.size() ? reinterpret_cast<const Record*>(file.data() + offset) : nullptr;
}

std::vector<Function> ReadFunctions() {
    const std::vector<char> file = ProgramFile();
    const auto* dos = At<IMAGE_DOS_HEADER>(file, 0);
    const auto* nt = dos ? At<IMAGE_NT_HEADERS>(file, static_cast<std::size_t>(dos->e_lfanew)) : nullptr;
    if (!nt || nt->FileHeader.PointerToSymbolTable == 0) {
        return {};
    }
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    const std::size_t symbols = nt->FileHeader.PointerToSymbolTable;
    const std::size_t count = nt->FileHeader.NumberOfSymbols;
    // The string table begins right after the last symbol record, and the offsets of long names
    // count from its start.
    const std::size_t strings = symbols + count * sizeof(SymbolRecord);
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));

    std::vector<Function> functions;
    // The start lies above the end until a thread library function is found, so without one the
    // range is empty and the last pass changes nothing.
    std::uintptr_t threadLibraryStart = UINTPTR_MAX;
    std::uintptr_t threadLibraryEnd = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const auto* symbol = At<SymbolRecord>(file, symbols + index * sizeof(SymbolRecord));
        if (!symbol) {
            return {};
        }
        const std::size_t auxiliary = symbol->auxiliaryCount;
        // Section numbers count from 1; zero and negative ones belong to undefined, absolute and
        // debugging symbols, which have no place in a section.
        if ((symbol->type & 0xF0) != FUNCTION_TYPE || symbol->section <= 0 ||
            symbol->section > nt->FileHeader.NumberOfSections ||
            (symbol->storageClass != EXTERNAL_CLASS && symbol->storageClass != STATIC_CLASS)) {
            // Auxiliary records take whole slots after their symbol and are included in the count.
            // A symbol at index 10 with one of them moves index to 11, and the loop's own step
            // goes on to 12; slot 11 read as a symbol would give nonsense.
            index += auxiliary;
            continue;
        }
        std::string_view name;
        if (symbol->name.longName.zeroes == 0) {
            const std::size_t offset = strings + symbol->name.longName.offset;
            name = offset < file.size() ? std::string_view(file.data() + offset) : std::string_view();
        } else {
            name = std::string_view(symbol->name.shortName, strnlen(symbol->name.shortName, 8));
        }
        // With a base of 0x140000000, a section at 0x1000 and a value of 0x250, the address is
        // 0x140001250.
        const std::uintptr_t address = base + sections[symbol->section - 1].VirtualAddress + symbol->value;
        const bool threadLibrary = IsThreadLibraryFunction(name);
        functions.push_back({address, !threadLibrary && !IsLibraryFunction(name)});
        // A function's cold part lies apart from it, among the cold parts of all others.
        if (threadLibrary && name.find('.') == std::string_view::npos) {
            threadLibraryStart = std::min(threadLibraryStart, address);
            threadLibraryEnd = std::max(threadLibraryEnd, address);
        }
        index += auxiliary;
    }
    std::ranges::sort(functions, {}, &Function::address);
    // The thread library is one archive of plain functions, laid out together: its inner functions have no telling
    // names, so what lies between its first and its last named function is the library's.
    for (Function& function : functions) {
        if (function.address >= threadLibraryStart && function.address <= threadLibraryEnd) {
            function.ours = false;
        }
    }
    return functions;
}

const std::vector<Function>& Functions() {
    // Filled at the first call, and only once even if several threads make it together.
    static const std::vector<Function> functions = ReadFunctions();
    return functions;
}

}  // namespace

void LoadProgramSymbols() {
    static_cast<void>(Functions());
}

namespace {

// Finds the last function that starts at or before the address: with starts at 0x1000 and 0x2000,
// 0x1FFF belongs to the first. Sizes are not kept, so an address beyond the last start is given to
// the last function, and one below the first gives null.
const Function* Holding(const void* address) {
    const std::vector<Function>& functions = Functions();
    const auto after =
        std::ranges::upper_bound(functions, reinterpret_cast<std::uintptr_t>(address), {}, &Function::address);
    return after == functions.begin() ? nullptr : &*std::prev(after);
}

}  // namespace

bool IsProgramCode(const void* address) {
    const Function* function = Holding(address);
    return !function || function->ours;
}

const void* FunctionContaining(const void* address) {
    const Function* function = Holding(address);
    return function ? reinterpret_cast<const void*>(function->address) : nullptr;
}

}  // namespace oxel::test
