// Runs the built host, as a user would, over a real folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::test {

using Strings = std::vector<std::string>;

/// Written in two pieces, so that the tests do not match the default rules themselves.
inline const std::string MARKER = std::string("OXEL-HARMLESS") + "-TEST-MARKER";

struct HostRun {
    int exitStatus = -1;
    std::string output;
    std::string errorOutput;

    /// The JSON lines of one kind, sorted, each as the named members joined by " | ".
    [[nodiscard]] Strings Events(const std::string& kind, const Strings& members) const;
    /// The last line's "scanned | detected | errors".
    [[nodiscard]] std::string Summary() const;
};

class HostFixture : public testing::Test {
protected:
    HostFixture();
    ~HostFixture() override;

    /// The host's working folder; its state folder is "state" in there.
    [[nodiscard]] const std::filesystem::path& Root() const { return m_root; }
    void Write(const std::filesystem::path& file, std::string_view content) const;
    [[nodiscard]] std::string Read(const std::filesystem::path& file) const;
    [[nodiscard]] bool Exists(const std::filesystem::path& file) const;

    /// File permissions bind the host even when the tests run as root.
    [[nodiscard]] HostRun Run(const Strings& arguments, std::string_view input = {}) const;
    [[nodiscard]] pid_t Start(const Strings& arguments, std::string_view input = {}) const;
    [[nodiscard]] HostRun Finish(pid_t host) const;

private:
    std::filesystem::path m_root;
};

}  // namespace oxel::test
