// What a test may tell the installation stand-in.
#pragma once

#include <kitInstallation.h>

#include <optional>

#include "platform/WString.h"
#include "standin/kit/AccessControl.h"

namespace oxel::standin {

struct Installation {
    WString folder = TEXT("C:\\Program Files\\Quorvane\\OXEL");  ///< Empty when it is unknown.
    WCHAR appVDrive = 0;                                         ///< An upper-case letter, or 0 for none.
    std::optional<Requester> officeService;
};

void SetInstallation(const Installation& installation);

}  // namespace oxel::standin
