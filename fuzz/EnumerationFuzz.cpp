// The enumeration's JSON. Each line is sent as an object, and then as the name of a file, which must arrive unchanged
// whatever went before it: a name that is lost or altered on the way is a file that is never scanned.
#include <json/value.h>

#include <vector>

#include "Harness.h"
#include "platform/abi/services/Enumeration.h"
#include "platform/enumeration/Enumeration.h"
#include "platform/enumeration/WideJson.h"
#include "standin/siblings/InterfaceOrganizer.h"
#include "support/siblings/ScriptedSibling.h"

namespace oxel::test {
namespace {

using Names = std::vector<WString>;

Status CollectFileName(EnumRecordType type, const void* record) {
    EXPECT_NE(type, EnumRecordType::Unknown);
    if (type == EnumRecordType::File) {
        const auto& file = *static_cast<const EnumFileRecord*>(record);
        static_cast<Names*>(file.callerValue1)->emplace_back(ViewOrEmpty(file.name));
    }
    return OXEL_SUCCESS;
}

WString AsOurWriterSendsIt(const WString& name) {
    Json::Value object;
    object["Type"] = "file";
    object["FileName"] = ToJsonText(name);
    return WriteWideJson(object);
}

WString WithEveryUnitEscaped(const WString& name) {
    WString object = TEXT("{\"Type\":\"file\",\"FileName\":\"");
    for (const WCHAR unit : name) {
        object += TEXT("\\u");
        for (const int shift : {12, 8, 4, 0}) {
            object += TEXT("0123456789abcdef")[unit >> shift & 0xF];
        }
    }
    return object + TEXT("\"}");
}

void Enumerate(const WString& text) {
    Names names;
    ScriptedSibling enumeration;
    enumeration.On<const WCHAR, EnumCallbackSlot>(CMD_ENUM_REQUEST, [&](const WCHAR& request, EnumCallbackSlot& slot) {
        EXPECT_EQ(FromJsonText(ParseWideJson(&request)["FilePath"]), text);
        EXPECT_EQ(slot.onRecord(text.c_str(), slot.context), OXEL_SUCCESS) << "A bad object ended the enumeration.";
        names.clear();
        for (const WString& object : {AsOurWriterSendsIt(text), WithEveryUnitEscaped(text)}) {
            EXPECT_EQ(slot.onRecord(object.c_str(), slot.context), OXEL_SUCCESS);
        }
        return OXEL_SUCCESS;
    });
    standin::InterfaceOrganizer organizer;
    organizer.Register(ID_INTERFACE_ENUM, enumeration);

    EXPECT_EQ(BuildEnumFolderRequest(&organizer, {.path = text.c_str(), .callerValue1 = &names}, &CollectFileName),
              OXEL_SUCCESS);
    EXPECT_EQ(names, Names(2, text));
}

}  // namespace

void Fuzz(Input& input) {
    while (!input.IsEmpty()) {
        Enumerate(input.WideLine());
    }
}

}  // namespace oxel::test
