#include "support/EchoImage.h"

#include <filesystem>

#include "standin/windows/Drives.h"
#include "support/ChildProcess.h"

oxel::WString oxel::test::EchoImageAsWindowsNamesIt() {
    standin::MapDrive(TEXT('Z'), "/");
    return standin::ToWindowsPath(std::filesystem::canonical(ChildProcess::EchoCommand().front())).value();
}
