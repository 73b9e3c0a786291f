// A shared library from the program's own folder, loaded with every function bound, and kept while this lives.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace oxel::standin {

/// This program's own file.
std::filesystem::path ProgramPath();

class Library {
public:
    /// `name` without the system's extension. Throws std::runtime_error when it cannot be loaded.
    explicit Library(std::string_view name);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    /// Null when the library exports no such function.
    [[nodiscard]] void* Find(const char* function) const;
    /// "hubScanManager.so" or "hubScanManager.dll", for messages.
    [[nodiscard]] const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName;
    void* m_handle = nullptr;
};

}  // namespace oxel::standin
