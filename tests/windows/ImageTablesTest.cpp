// The DLL's export and import tables, read from its file with the system's image structures: a host finds exactly
// the ten entry points by their plain names, and the DLL needs nothing beside it but the kit.
#include <windows.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoadedModule.h"

namespace oxel::test {
namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

/// A PE file in memory, read by its addresses in the loaded image.
class Image {
public:
    explicit Image(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), {});
        const auto& dos = At<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE) {
            throw std::runtime_error(file.string() + " is no PE file");
        }
        m_headers = &At<IMAGE_NT_HEADERS64>(static_cast<std::size_t>(dos.e_lfanew));
        if (m_headers->Signature != IMAGE_NT_SIGNATURE ||
            m_headers->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            throw std::runtime_error(file.string() + " is no 64-bit PE file");
        }
    }

    [[nodiscard]] const IMAGE_NT_HEADERS64& Headers() const { return *m_headers; }

    /// Where the table lies in the image, or nothing when the image has none.
    [[nodiscard]] std::optional<DWORD> Directory(int entry) const {
        const IMAGE_DATA_DIRECTORY& directory = m_headers->OptionalHeader.DataDirectory[entry];
        return directory.VirtualAddress != 0 ? std::optional(directory.VirtualAddress) : std::nullopt;
    }

    template <typename Record>
    [[nodiscard]] const Record& AtAddress(std::uint64_t address) const {
        return At<Record>(Offset(address));
    }

    [[nodiscard]] std::string TextAt(std::uint64_t address) const {
        const std::size_t offset = Offset(address);
        const void* end = std::memchr(m_bytes.data() + offset, '\0', m_bytes.size() - offset);
        if (end == nullptr) {
            throw std::runtime_error("unterminated name in the image");
        }
        return {m_bytes.data() + offset, static_cast<const char*>(end)};
    }

private:
    template <typename Record>
    [[nodiscard]] const Record& At(std::size_t offset) const {
        if (offset > m_bytes.size() || m_bytes.size() - offset < sizeof(Record)) {
            throw std::runtime_error("a record lies beyond the end of the image");
        }
        return *reinterpret_cast<const Record*>(m_bytes.data() + offset);
    }

    /// The file offset of an address, through the section that holds it.
    [[nodiscard]] std::size_t Offset(std::uint64_t address) const {
        const auto* sections = IMAGE_FIRST_SECTION(m_headers);
        for (WORD index = 0; index < m_headers->FileHeader.NumberOfSections; ++index) {
            const IMAGE_SECTION_HEADER& section = sections[index];
            if (address >= section.VirtualAddress && address - section.VirtualAddress < section.SizeOfRawData) {
                return section.PointerToRawData + (address - section.VirtualAddress);
            }
        }
        throw std::runtime_error("an address lies in no section of the image");
    }

    std::vector<char> m_bytes;
    const IMAGE_NT_HEADERS64* m_headers = nullptr;
};

struct ExportTable {
    std::vector<std::string> names;
    DWORD functionCount = 0;
    std::vector<std::string> forwarded;  ///< Exports that are another library's.
};

ExportTable ExportsOf(const Image& image) {
    ExportTable table;
    const std::optional<DWORD> address = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!address) {
        return table;
    }
    const auto& directory = image.AtAddress<IMAGE_EXPORT_DIRECTORY>(*address);
    const IMAGE_DATA_DIRECTORY& extent = image.Headers().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    table.functionCount = directory.NumberOfFunctions;
    for (DWORD index = 0; index < directory.NumberOfNames; ++index) {
        const DWORD name = image.AtAddress<DWORD>(directory.AddressOfNames + index * sizeof(DWORD));
        const WORD ordinal = image.AtAddress<WORD>(directory.AddressOfNameOrdinals + index * sizeof(WORD));
        const DWORD function = image.AtAddress<DWORD>(directory.AddressOfFunctions + ordinal * sizeof(DWORD));
        table.names.push_back(image.TextAt(name));
        // A function whose address lies within the export table is the text of a forwarder.
        if (function >= extent.VirtualAddress && function - extent.VirtualAddress < extent.Size) {
            table.forwarded.push_back(table.names.back());
        }
    }
    return table;
}

/// The libraries that the image imports from, at load time or delayed.
std::vector<std::string> ImportedLibraries(const Image& image) {
    std::vector<std::string> libraries;
    if (const std::optional<DWORD> address = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT)) {
        for (DWORD entry = *address;; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto& descriptor = image.AtAddress<IMAGE_IMPORT_DESCRIPTOR>(entry);
            if (descriptor.Name == 0) {
                break;
            }
            libraries.push_back(image.TextAt(descriptor.Name));
        }
    }
    if (const std::optional<DWORD> address = image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT)) {
        for (DWORD entry = *address;; entry += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
            const auto& descriptor = image.AtAddress<IMAGE_DELAYLOAD_DESCRIPTOR>(entry);
            if (descriptor.DllNameRVA == 0) {
                break;
            }
            libraries.push_back(image.TextAt(descriptor.DllNameRVA));
        }
    }
    return libraries;
}

std::string Lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// Libraries of Windows itself that a module of this kind may call. Wine's system folder also holds libraries that
/// Windows lacks, such as zlib's, so the folder is no test.
bool IsSystemLibrary(const std::string& name) {
    static const std::vector<std::string> system = {
        "advapi32.dll", "bcrypt.dll",   "crypt32.dll", "iphlpapi.dll", "kernel32.dll", "kernelbase.dll",
        "msvcrt.dll",   "mswsock.dll",  "ntdll.dll",   "ole32.dll",    "oleaut32.dll", "psapi.dll",
        "rpcrt4.dll",   "secur32.dll",  "shell32.dll", "shlwapi.dll",  "user32.dll",   "userenv.dll",
        "version.dll",  "wintrust.dll", "ws2_32.dll",  "wtsapi32.dll"};
    const std::string lowered = Lowered(name);
    return lowered.starts_with("api-ms-win-") || std::ranges::find(system, lowered) != system.end();
}

TEST(ImageTables, ExportExactlyTheTenEntryPointsUnderTheirPlainNames) {
    const ExportTable table = ExportsOf(Image(ModulePath()));
    EXPECT_THAT(table.names, UnorderedElementsAre("Plugin_Interface_Initialize", "Plugin_Interface_PostInitialize",
                                                  "Plugin_Interface_OnNotify", "Plugin_Interface_CallFunc",
                                                  "Plugin_Interface_QueryInterface", "Plugin_Interface_Release",
                                                  "Plugin_Interface_GetModuleID", "Plugin_Interface_GetModuleVersion",
                                                  "Plugin_Interface_PreUninitialize", "Plugin_Interface_Uninitialize"));
    EXPECT_EQ(table.functionCount, 10u) << "an export by ordinal alone";
    EXPECT_THAT(table.forwarded, IsEmpty());
}

TEST(ImageTables, ImportOnlyFromWindowsAndTheKit) {
    const std::vector<std::string> kit = {"kitmsgbuffer.dll", "kitdebuglog.dll",      "kitmetrics.dll",
                                          "kitetw.dll",       "kitaccesscontrol.dll", "kitinstallation.dll"};
    std::vector<std::string> libraries;
    std::ranges::transform(ImportedLibraries(Image(ModulePath())), std::back_inserter(libraries), Lowered);
    EXPECT_THAT(libraries, Contains("kernel32.dll")) << "the table was misread";
    EXPECT_THAT(libraries, Contains("kitmsgbuffer.dll")) << "the kit is linked into the module";

    std::vector<std::string> others;
    std::ranges::copy_if(libraries, std::back_inserter(others), [&](const std::string& library) {
        return !IsSystemLibrary(library) && std::ranges::find(kit, library) == kit.end();
    });
    EXPECT_THAT(others, IsEmpty()) << "libraries that are neither Windows's nor the kit's";
}

}  // namespace
}  // namespace oxel::test
