// Carries a request header in a message of data id `MSG_ID_REQUEST_HEADER`.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/ScanRequestHeader.h"

namespace oxel {

void WriteRequestHeader(const ScanRequestHeader& header, OXEL_DataHandleWrapper& target);

/// A field whose item is missing comes out zero, and a text that is too long is cut.
void ReadRequestHeader(const OXEL_DataHandleWrapper& source, ScanRequestHeader& header);

}  // namespace oxel
