// The answers to the host's two questions about the module. They are constant; only the host gives them a meaning.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"

namespace oxel {

OXEL_DataHandleWrapper ModuleInfoReply();
OXEL_DataHandleWrapper ModuleRecordListReply();

}  // namespace oxel
