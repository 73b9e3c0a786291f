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

void IsolatedSystem::CountHandlesFromNow() {
    m_handlesAtStart = OpenHandleCount();
}

std::ptrdiff_t IsolatedSystem::HandlesLeftOpen() const {
    return static_cast<std::ptrdiff_t>(OpenHandleCount()) - static_cast<std::ptrdiff_t>(m_handlesAtStart);
}

const WString& IsolatedSystem::InstalledFolder() {
    static const WString folder = TEXT("C:\\Program Files\\Quorvane\\OXEL\\");  // Where the stand-in runs the host.
    return folder;
}

std::string IsolatedSystem::DescribeHandlesOpened() const {
    return {};
}

std::size_t OpenHandleCount() {
    return standin::OpenHandleCount();
}

}  // namespace oxel::test
