/*
 * Registers the scripted siblings with the organizer before a test starts the module, and adds
 * files to the disk and to the enumeration's list together.
 */
#include "support/ScanFixture.h"

namespace oxel::test {

ScanFixture::ScanFixture() {
    Organizer()->Register(ID_INTERFACE_KORA_ENGINE, m_engine);
    Organizer()->Register(ID_INTERFACE_KORAX, m_engine);
    Organizer()->Register(ID_INTERFACE_ACTION_MANAGER, m_actionManager);
    Organizer()->Register(ID_INTERFACE_ENUM, m_enumeration);
    Organizer()->Register(ID_INTERFACE_LFA, m_lfa);
    m_engine.Mark(std::string(MARKER), {.detection = WString(THREAT_NAME)});
}

void ScanFixture::AddFile(WStringView path, std::string_view content, DWORD attributes) {
    MakeFile(path, content);
    // The listed size is taken from the content just written, so the list agrees with the disk.
    m_enumeration.AddFile({.path = WString(path), .size = content.size(), .attributes = attributes});
}

}  // namespace oxel::test
