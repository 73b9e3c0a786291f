/*
 * Parses the request once, picks a walk by its "Action" and runs that walk to its end, so the
 * records reach the caller's slot before CallFunc returns.
 */
#include "standin/siblings/enumeration/Enumerator.h"

#include <json/value.h>

#include "platform/enumeration/WideJson.h"
#include "standin/siblings/enumeration/FileWalk.h"
#include "standin/siblings/enumeration/ProcessWalk.h"

namespace oxel::standin {

Status Enumerator::CallFunc(CommandId command, void* in, void* out) try {
    if (command != CMD_ENUM_REQUEST) {
        return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
    const Json::Value request = ParseWideJson(static_cast<const WCHAR*>(in));
    // Despite its name, the out parameter brings something in: the slot that receives the records.
    const auto& slot = *static_cast<const EnumCallbackSlot*>(out);
    if (request["Action"] == "file") {
        return FileWalk(slot, m_listener).OfFile(FromJsonText(request["FilePath"]));
    }
    // A missing flag reads as null, and null as false, so without FlagIncludeSubDir only the
    // folder's own files are sent.
    if (request["Action"] == "folder") {
        return FileWalk(slot, m_listener)
            .OfFolder(FromJsonText(request["FilePath"]), request["FlagIncludeSubDir"].asBool());
    }
    if (request["Action"] == "process") {
        const ProcessWalk::Wanted wanted{request["FlagEnumModule"].asBool(), request["FlagEnumCmdLineFile"].asBool()};
        return ProcessWalk(slot, m_listener, wanted).Run();
    }
    return OXEL_ERR_UNSUPPORTED_COMMAND;
} catch (const Json::Exception&) {
    return OXEL_INVALID_PARAM;
}

}  // namespace oxel::standin
