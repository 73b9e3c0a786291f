#include "support/EchoImage.h"

#include <filesystem>

#include "standin/portable/Text.h"
#include "support/ChildProcess.h"

oxel::WString oxel::test::EchoImageAsWindowsNamesIt() {
    return portable::ToUtf16(std::filesystem::canonical(ChildProcess::EchoCommand().front()).string());
}
