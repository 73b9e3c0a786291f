#include "platform/enumeration/Enumeration.h"

#include <json/value.h>

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "platform/abi/services/Enumeration.h"
#include "platform/enumeration/WideJson.h"

namespace oxel {
namespace {

constexpr int SCHEMA_VERSION = 1;

/// What parsing an object needs, kept from one object to the next.
struct ParseBuffers {
    WideJsonReader reader{};
    std::deque<WString> texts{};  ///< A deque, so that a text added does not move those handed out.
};

/// The first exception that a callback threw, caught on the sibling's stack to be thrown again on the caller's. A
/// sibling may deliver on several threads at once.
class FailureSlot {
public:
    [[nodiscard]] bool IsSet() const { return m_isSet.load(std::memory_order_acquire); }

    void Keep(std::exception_ptr failure) {
        const std::scoped_lock lock(m_mutex);
        if (!m_failure) {
            m_failure = std::move(failure);
            m_isSet.store(true, std::memory_order_release);
        }
    }

    void RethrowIfSet() {
        const std::scoped_lock lock(m_mutex);
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_failure;
    std::atomic<bool> m_isSet = false;  ///< Spares each object the lock.
};

/// What the record function needs of the request it serves.
struct EnumContext {
    void* callerValue1;
    void* callerValue2;
    EnumFlags flags;
    EnumResultCallback callback;
    FailureSlot failure{};
    /// Objects delivered one after another reuse the buffers of the object before.
    ParseBuffers buffers{};
    std::atomic<bool> buffersInUse = false;  ///< While an object is parsed and delivered in `buffers`.
};

/// One returned object, whose texts live until the next object in the same buffers. A member of the wrong type throws
/// a Json::Exception.
class EnumObject {
public:
    EnumObject(const WCHAR* json, ParseBuffers& buffers)
        : m_members(buffers.reader.Parse(json)), m_texts(buffers.texts) {}

    uint32_t Number(const char* name) const { return m_members[name].asUInt(); }

    const WCHAR* Text(const char* name) {
        const Json::Value& member = m_members[name];
        if (member.isNull()) {
            return nullptr;
        }
        if (m_used == m_texts.size()) {
            m_texts.emplace_back();
        }
        WString& text = m_texts[m_used++];
        AssignFromJsonText(member, text);
        return text.c_str();
    }

private:
    const Json::Value m_members;
    std::deque<WString>& m_texts;
    std::size_t m_used = 0;
};

template <class Record>
Status Deliver(const EnumContext& context, EnumRecordType type, Record record) {
    record.callerValue1 = context.callerValue1;
    record.callerValue2 = context.callerValue2;
    return context.callback(type, &record);
}

EnumProcessRecord ReadProcess(EnumObject& object) {
    return {.imagePath = object.Text("ImagePath"),
            .processId = object.Number("PID"),
            .parentProcessId = object.Number("ParentPID")};
}

EnumModuleRecord ReadModule(EnumObject& object) {
    return {.processId = object.Number("PID"),
            .parentProcessId = object.Number("ParentPID"),
            .imagePath = object.Text("ImagePath"),
            .modulePath = object.Text("ModulePath"),
            .orderNumber = object.Number("OrderNum"),
            .moduleBase = uint64_t{object.Number("ModuleBaseAddressUpper")} << 32 | object.Number("ModuleBaseAddress"),
            .moduleSize = object.Number("ModuleSize")};
}

EnumFolderRecord ReadFolder(EnumObject& object) {
    return {.path = object.Text("FilePath"), .attributes = object.Number("FileAttributes")};
}

EnumFileRecord ReadFile(EnumObject& object) {
    return {.folder = object.Text("FileFolder"),
            .name = object.Text("FileName"),
            .attributes = object.Number("FileAttributes"),
            .sizeHigh = object.Number("FileSizeHigh"),
            .sizeLow = object.Number("FileSizeLow")};
}

EnumAutorunRecord ReadAutorun(EnumObject& object, EnumFlags flags) {
    return {.imagePath = object.Text("ImagePath"),
            .location = object.Text("Location"),
            .itemName = object.Text("ItemName"),
            .groupId = object.Text("GroupId"),
            .flags = flags};
}

EnumCmdLineFileRecord ReadCmdLineFile(EnumObject& object) {
    return {
        .processId = object.Number("PID"), .imagePath = object.Text("ImagePath"), .filePath = object.Text("FilePath")};
}

Status DeliverObject(const EnumContext& context, EnumObject& object) {
    switch (const EnumRecordType type = EnumTypeFromName(object.Text("Type"))) {
        case EnumRecordType::Process:
            return context.flags.Has(EnumFlag::EnumModule) ? OXEL_SUCCESS : Deliver(context, type, ReadProcess(object));
        case EnumRecordType::Module:
            return Deliver(context, type, ReadModule(object));
        case EnumRecordType::Folder:
            return Deliver(context, type, ReadFolder(object));
        case EnumRecordType::File:
            return Deliver(context, type, ReadFile(object));
        case EnumRecordType::Ads:
            return Deliver(context, type, EnumAdsRecord{.path = object.Text("FilePath")});
        case EnumRecordType::Autorun:
            return Deliver(context, type, ReadAutorun(object, context.flags));
        case EnumRecordType::CmdLineFile:
            return Deliver(context, type, ReadCmdLineFile(object));
        case EnumRecordType::Unknown:
            break;
    }
    return OXEL_SUCCESS;
}

/// Called by the sibling for each item. An object that cannot be used is skipped, so that the enumeration goes on.
Status OnEnumResultRecord(const WCHAR* json, void* opaqueContext) noexcept {
    auto* context = static_cast<EnumContext*>(opaqueContext);
    if (context == nullptr || context->callback == nullptr || json == nullptr) {
        return OXEL_SUCCESS;
    }
    if (context->failure.IsSet()) {
        return OXEL_ENUM_STOP;
    }
    // A sibling that delivers on several threads at once gets buffers of its own for all objects but one.
    std::optional<ParseBuffers> ownBuffers;
    const bool sharesBuffers = !context->buffersInUse.exchange(true, std::memory_order_acquire);
    const ScopeExit giveBack([&] {
        if (sharesBuffers) {
            context->buffersInUse.store(false, std::memory_order_release);
        }
    });
    try {
        EnumObject object(json, sharesBuffers ? context->buffers : ownBuffers.emplace());
        return DeliverObject(*context, object);
    } catch (const Json::Exception& error) {
        LOG_WARNING << "OnEnumResultRecord: skipped " << json << ": " << error.what();
        return OXEL_SUCCESS;
    } catch (...) {
        context->failure.Keep(std::current_exception());
        return OXEL_ENUM_STOP;
    }
}

template <class Request>
Status Enumerate(PluginInterfaceOrganizer* organizer, const Request& request, EnumResultCallback callback,
                 const char* action, Json::Value members) {
    if (organizer == nullptr || callback == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const PluginInterfaceClass sibling(organizer, ID_INTERFACE_ENUM);
    if (!sibling.IsAcquired()) {
        return OXEL_ERR_NOT_FOUND;
    }
    members["Action"] = action;
    members["SchemaVersion"] = SCHEMA_VERSION;
    const WString text = WriteWideJson(members);

    EnumContext context{request.callerValue1, request.callerValue2, request.flags, callback};
    EnumCallbackSlot slot{.onRecord = &OnEnumResultRecord, .context = &context};
    const Status status = sibling.CallFunc(CMD_ENUM_REQUEST, text.c_str(), &slot);
    context.failure.RethrowIfSet();
    return status;
}

Json::Value PathMembers(const WCHAR* path, EnumFlags flags) {
    Json::Value members;
    members["FilePath"] = ToJsonText(path);
    members["FlagEnumAds"] = flags.Has(EnumFlag::EnumAds);
    members["FlagUseLfaIrpApi"] = flags.Has(EnumFlag::UseLfaIrpApi);
    return members;
}

}  // namespace

Status BuildEnumProcessRequest(PluginInterfaceOrganizer* organizer, const EnumProcessRequest& request,
                               EnumResultCallback callback) {
    Json::Value members;
    members["FlagEnumModule"] = request.flags.Has(EnumFlag::EnumModule);
    members["FlagEnumCmdLineFile"] = request.flags.Has(EnumFlag::EnumCmdLineFile);
    return Enumerate(organizer, request, callback, "process", std::move(members));
}

Status BuildEnumFileRequest(PluginInterfaceOrganizer* organizer, const EnumFileRequest& request,
                            EnumResultCallback callback) {
    if (request.path == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    return Enumerate(organizer, request, callback, "file", PathMembers(request.path, request.flags));
}

Status BuildEnumFolderRequest(PluginInterfaceOrganizer* organizer, const EnumFolderRequest& request,
                              EnumResultCallback callback) {
    if (request.path == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    Json::Value members = PathMembers(request.path, request.flags);
    members["FlagIncludeSubDir"] = request.includeSubfolders;
    return Enumerate(organizer, request, callback, "folder", std::move(members));
}

Status BuildEnumAutorunRequest(PluginInterfaceOrganizer* organizer, const EnumAutorunRequest& request,
                               EnumResultCallback callback) {
    Json::Value members;
    members["UserToken"] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request.userToken));
    members["FlagUseLfaIrpApi"] = request.flags.Has(EnumFlag::UseLfaIrpApi);
    members["FlagUseLfaHiveApi"] = request.flags.Has(EnumFlag::UseLfaHiveApi);
    return Enumerate(organizer, request, callback, "autorun", std::move(members));
}

EnumRecordType EnumTypeFromName(const WCHAR* name) {
    static constexpr std::pair<WStringView, EnumRecordType> TYPES[] = {
        {TEXT("process"), EnumRecordType::Process},
        {TEXT("module"), EnumRecordType::Module},
        {TEXT("folder"), EnumRecordType::Folder},
        {TEXT("file"), EnumRecordType::File},
        {TEXT("ads"), EnumRecordType::Ads},
        {TEXT("autorun"), EnumRecordType::Autorun},
        {TEXT("cmdlinefile"), EnumRecordType::CmdLineFile},
    };
    const WStringView wanted = ViewOrEmpty(name);
    for (const auto& [typeName, type] : TYPES) {
        if (typeName == wanted) {
            return type;
        }
    }
    return EnumRecordType::Unknown;
}

}  // namespace oxel
