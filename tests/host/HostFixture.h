// Runs the built host, as a user would, over a real folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "HostProcess.h"
#include "support/TemporaryFolder.h"

namespace oxel::test {

using Strings = std::vector<std::string>;

/// Written in two pieces, so that the tests do not match the default rules themselves.
inline const std::string MARKER = std::string("OXEL-HARMLESS") + "-TEST-MARKER";

struct HostRun {
    int exitStatus = -1;
    std::string output;
    std::string errorOutput;

    /// The JSON lines of one kind, sorted, each as the named members joined by " | ". A path has "/" between its
    /// parts, whichever separator the system shows.
    [[nodiscard]] Strings Events(const std::string& kind, const Strings& members) const;
    /// The last line's "scanned | detected | errors".
    [[nodiscard]] std::string Summary() const;
};

class HostFixture : public testing::Test {
protected:
    /// The host's working folder; its state folder is "state" in there.
    [[nodiscard]] const std::filesystem::path& Root() const { return m_folder.Path(); }
    void Write(const std::filesystem::path& file, std::string_view content) const;
    [[nodiscard]] std::string Read(const std::filesystem::path& file) const;
    /// With the system's line ends turned into "\n".
    [[nodiscard]] std::string ReadText(const std::filesystem::path& file) const;
    [[nodiscard]] bool Exists(const std::filesystem::path& file) const;

    /// A relative path written with "/", as the host shows it on this system.
    [[nodiscard]] static std::string Shown(std::string path);

    [[nodiscard]] HostRun Run(const Strings& arguments, std::string_view input = {}) const;
    [[nodiscard]] HostProcess Start(const Strings& arguments, std::string_view input = {}) const;
    [[nodiscard]] HostRun Finish(HostProcess& host) const;

private:
    TemporaryFolder m_folder;
};

}  // namespace oxel::test
