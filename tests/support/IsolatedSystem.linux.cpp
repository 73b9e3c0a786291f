#include "support/IsolatedSystem.h"

#include "standin/windows/Handles.h"
#include "standin/windows/StateFolder.h"

namespace oxel::test {

struct IsolatedSystem::State {};

IsolatedSystem::IsolatedSystem(const std::filesystem::path& folder) {
    standin::SetStateFolder(folder);
    m_root = TEXT("C:\\");
}

IsolatedSystem::~IsolatedSystem() = default;

const WString& IsolatedSystem::InstalledFolder() {
    static const WString folder = TEXT("C:\\Program Files\\Quorvane\\OXEL\\");  // Where the stand-in runs the host.
    return folder;
}

const WString& IsolatedSystem::DataFolder() {
    static const WString folder = TEXT("C:\\ProgramData");  // The stand-in's, in the test's drive C.
    return folder;
}

struct HandleCount::AtStart {
    std::size_t count = standin::OpenHandleCount();
};

HandleCount::HandleCount() : m_atStart(std::make_unique<AtStart>()) {}

HandleCount::~HandleCount() = default;

std::ptrdiff_t HandleCount::LeftOpen() const {
    return static_cast<std::ptrdiff_t>(standin::OpenHandleCount()) - static_cast<std::ptrdiff_t>(m_atStart->count);
}

std::string HandleCount::DescribeOpened() const {
    return {};  // The stand-in keeps no names.
}

}  // namespace oxel::test
