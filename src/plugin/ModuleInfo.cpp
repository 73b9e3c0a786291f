#include "plugin/ModuleInfo.h"

#include "platform/abi/module/PluginModule.h"

namespace oxel {

OXEL_DataHandleWrapper ModuleInfoReply() {
    enum Key : MessageId { MODULE_ID = 1, MAJOR, MINOR, REVISION, BUILD, KIND, STATE };

    OXEL_DataHandleWrapper reply(MSG_ID_MODULE_INFO);
    reply.PutUInt32(MSG_ID_RESULT, 0);
    reply.PutUInt32(MODULE_ID, SCAN_MANAGER_MODULE_ID);
    reply.PutUInt32(MAJOR, SCAN_MANAGER_VERSION.major);
    reply.PutUInt32(MINOR, SCAN_MANAGER_VERSION.minor);
    reply.PutUInt32(REVISION, 0);
    reply.PutUInt32(BUILD, SCAN_MANAGER_VERSION.build);
    reply.PutInt32(KIND, 3);
    reply.PutInt32(STATE, 1);
    return reply;
}

OXEL_DataHandleWrapper ModuleRecordListReply() {
    // The keys of record n count on from 30 times n, and there is one record.
    enum Key : MessageId {
        RECORD_COUNT = 1,
        COMPONENT_CLASS = 31,
        COMPONENT_ID,
        FIRST_VERSION_WORD,
        MODULE_ID = 37,
        KIND,
        FOLDER = 45,
        STATE,
    };

    OXEL_DataHandleWrapper reply(MSG_ID_MODULE_RECORD_LIST);
    reply.PutUInt32(MSG_ID_RESULT, 0);
    reply.PutUInt32(RECORD_COUNT, 1);
    reply.PutInt32(COMPONENT_CLASS, 9);
    reply.PutInt32(COMPONENT_ID, 2754);
    for (MessageId key = FIRST_VERSION_WORD; key < MODULE_ID; ++key) {
        reply.PutInt32(key, 0);
    }
    reply.PutUInt32(MODULE_ID, SCAN_MANAGER_MODULE_ID);
    reply.PutInt32(KIND, 3);
    reply.PutWString(FOLDER, WStringView(TEXT(".\\")));
    reply.PutUInt32(STATE, 1);
    return reply;
}

}  // namespace oxel
