#include "standin/host/IncrementalDrive.h"

#include <stdexcept>

namespace oxel::standin {
namespace {

[[noreturn]] void Refuse() {
    throw std::invalid_argument(
        "--incremental gives a folder a drive of its own with a change journal, which only the Linux stand-in can");
}

}  // namespace

// No drive is ever made here: the first two refuse, so the others are never reached.
struct IncrementalDrive::State {};

std::filesystem::path IncrementalDrive::MachineFolderOf(const Target& /*folder*/,
                                                        const std::filesystem::path& /*stateFolder*/) {
    Refuse();
}

IncrementalDrive::IncrementalDrive(const Target& /*folder*/) {
    Refuse();
}

IncrementalDrive::~IncrementalDrive() = default;

void IncrementalDrive::Resume(std::string_view /*conditions*/) {
    Refuse();
}

std::vector<std::filesystem::path> IncrementalDrive::Compare(const std::stop_token& /*stop*/) {
    Refuse();
}

bool IncrementalDrive::Keep(const std::set<std::filesystem::path>& /*unresolved*/) {
    Refuse();
}

}  // namespace oxel::standin
