// Work that waits for the machine's next start, which here is the next `SetStateFolder` on the same folder.
#pragma once

#include <string>

namespace oxel::standin {

[[nodiscard]] bool DeleteAtRestart(const std::string& hostPath);

}  // namespace oxel::standin
