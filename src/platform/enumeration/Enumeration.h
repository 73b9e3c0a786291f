// Asks the enumeration sibling for processes, files, folders and autorun entries.
#pragma once

#include "platform/PluginInterfaceClass.h"
#include "platform/enumeration/EnumRecords.h"

namespace oxel {

struct EnumProcessRequest {
    EnumFlags flags{};
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumFileRequest {
    const WCHAR* path = nullptr;
    EnumFlags flags{};
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumFolderRequest {
    const WCHAR* path = nullptr;
    bool includeSubfolders = false;
    EnumFlags flags{};
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumAutorunRequest {
    void* userToken = nullptr;  ///< A token handle; only its low 32 bits are sent.
    EnumFlags flags{};
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

// Each call blocks until the callback has seen every item, and returns the sibling's status. A null organizer, path
// or callback gives OXEL_INVALID_PARAM, a missing sibling OXEL_ERR_NOT_FOUND. An exception that the callback
// throws stops the enumeration and goes on from here; it never passes through the sibling.
Status BuildEnumProcessRequest(PluginInterfaceOrganizer* organizer, const EnumProcessRequest& request,
                               EnumResultCallback callback);
Status BuildEnumFileRequest(PluginInterfaceOrganizer* organizer, const EnumFileRequest& request,
                            EnumResultCallback callback);
Status BuildEnumFolderRequest(PluginInterfaceOrganizer* organizer, const EnumFolderRequest& request,
                              EnumResultCallback callback);
Status BuildEnumAutorunRequest(PluginInterfaceOrganizer* organizer, const EnumAutorunRequest& request,
                               EnumResultCallback callback);

/// Letter case counts.
EnumRecordType EnumTypeFromName(const WCHAR* name);

}  // namespace oxel
