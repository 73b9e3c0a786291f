#include "platform/enumeration/Enumeration.h"

#include <json/value.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/abi/services/Enumeration.h"
#include "platform/enumeration/WideJson.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

MATCHER_P(IsText, expected, "") {
    return arg != nullptr && WStringView(arg) == expected;
}

class EnumerationTest : public Fixture {
protected:
    EnumerationTest() {
        Script({40001, 400011}).On<const WCHAR, EnumCallbackSlot>(0, [this](const WCHAR& text, EnumCallbackSlot& slot) {
            m_request = &text;
            for (const WString& object : m_objects) {
                m_answers.push_back(slot.onRecord(object.c_str(), slot.context));
            }
            return Status{0x20001234};
        });
    }

    ~EnumerationTest() override { s_onRecord = nullptr; }

    static Status OnRecord(EnumRecordType type, const void* record) { return s_onRecord(type, record); }

    Status Enumerate(EnumFlags flags = {}) {
        return BuildEnumProcessRequest(Organizer(), {flags, &m_first, &m_second}, &OnRecord);
    }

    /// Has the sibling return one object, which must reach the callback as the given record.
    template <class Record>
    void ExpectRecord(const WString& object, uint32_t expectedType, const testing::Matcher<const Record&>& matcher) {
        m_objects = {object};
        m_answers.clear();
        s_onRecord = [&](EnumRecordType type, const void* record) {
            EXPECT_EQ(ToUnderlying(type), expectedType);
            EXPECT_THAT(*static_cast<const Record*>(record), matcher);
            return Status{0xE0190018};
        };
        EXPECT_EQ(Enumerate(EnumFlag::UseLfaHiveApi), Status{0x20001234});
        EXPECT_THAT(m_answers, ElementsAre(Status{0xE0190018}));
    }

    static inline std::function<Status(EnumRecordType, const void*)> s_onRecord;
    std::vector<WString> m_objects;
    std::vector<Status> m_answers;
    WString m_request;
    int m_first = 0;
    int m_second = 0;
};

TEST_F(EnumerationTest, EachRequestSendsOnlyItsOwnMembers) {
    const auto sent = [&](Status status) {
        EXPECT_EQ(status, Status{0x20001234});
        return std::string(m_request.begin(), m_request.end());
    };
    const auto bits = &EnumFlags::FromBits;

    EXPECT_EQ(sent(BuildEnumProcessRequest(Organizer(), {bits(0x1E)}, &OnRecord)),
              R"({"Action":"process","FlagEnumCmdLineFile":true,"FlagEnumModule":false,"SchemaVersion":1})"
              "\n");
    EXPECT_EQ(sent(BuildEnumFileRequest(Organizer(), {TEXT("C:\\a\"b"), bits(0x4)}, &OnRecord)),
              R"({"Action":"file","FilePath":"C:\\a\"b","FlagEnumAds":false,"FlagUseLfaIrpApi":true,"SchemaVersion":1})"
              "\n");
    EXPECT_EQ(sent(BuildEnumFolderRequest(Organizer(), {TEXT("D:"), true, bits(0x2)}, &OnRecord)),
              R"({"Action":"folder","FilePath":"D:","FlagEnumAds":true,"FlagIncludeSubDir":true,)"
              R"("FlagUseLfaIrpApi":false,"SchemaVersion":1})"
              "\n");
    EXPECT_EQ(
        sent(BuildEnumAutorunRequest(Organizer(), {reinterpret_cast<void*>(0x500000007), bits(0x8)}, &OnRecord)),
        R"({"Action":"autorun","FlagUseLfaHiveApi":true,"FlagUseLfaIrpApi":false,"SchemaVersion":1,"UserToken":7})"
        "\n");
}

TEST_F(EnumerationTest, NothingIsSentWithoutItsArgumentsOrTheSibling) {
    EXPECT_EQ(BuildEnumProcessRequest(nullptr, {}, &OnRecord), Status{0xE0FF0007});
    EXPECT_EQ(BuildEnumAutorunRequest(Organizer(), {}, nullptr), Status{0xE0FF0007});
    EXPECT_EQ(BuildEnumFileRequest(Organizer(), {}, &OnRecord), Status{0xE0FF0007});
    EXPECT_EQ(BuildEnumFolderRequest(Organizer(), {}, &OnRecord), Status{0xE0FF0007});
    Organizer()->Remove({40001, 400011});
    EXPECT_EQ(Enumerate(), Status{0xE0FF000F});
    EXPECT_THAT(Organizer()->Calls(), testing::IsEmpty());
}

TEST_F(EnumerationTest, EachTypeOfObjectBecomesItsRecord) {
    const auto object = [](const WCHAR* type) {
        return TEXT(R"({"Type":")") + WString(type) +
               TEXT(R"(","PID":1,"ParentPID":2,"OrderNum":3,"ModuleBaseAddress":4,"ModuleBaseAddressUpper":5,)"
                    R"("ModuleSize":6,"FileAttributes":7,"FileSizeHigh":8,"FileSizeLow":4294967295,"ImagePath":"i",)"
                    R"("ModulePath":"m","FilePath":"p","FileFolder":"f","FileName":"n","Location":"l",)"
                    R"("ItemName":"t","GroupId":"g"})");
    };
    const auto image = IsText(TEXT("i"));
    const auto path = IsText(TEXT("p"));
    void* const first = &m_first;
    void* const second = &m_second;

    ExpectRecord<EnumProcessRecord>(object(TEXT("process")), 1, FieldsAre(image, 1, 2, first, second));
    ExpectRecord<EnumModuleRecord>(object(TEXT("module")), 2,
                                   FieldsAre(1, 2, image, IsText(TEXT("m")), 3, 0x500000004, 6, first, second));
    ExpectRecord<EnumFolderRecord>(object(TEXT("folder")), 3, FieldsAre(path, 7, first, second));
    ExpectRecord<EnumFileRecord>(object(TEXT("file")), 4,
                                 FieldsAre(IsText(TEXT("f")), IsText(TEXT("n")), 7, 8, 4294967295, first, second));
    ExpectRecord<EnumAdsRecord>(object(TEXT("ads")), 5, FieldsAre(path, first, second));
    ExpectRecord<EnumAutorunRecord>(object(TEXT("autorun")), 6,
                                    FieldsAre(image, IsText(TEXT("l")), IsText(TEXT("t")), IsText(TEXT("g")), first,
                                              second, EnumFlags::FromBits(0x8)));
    ExpectRecord<EnumCmdLineFileRecord>(object(TEXT("cmdlinefile")), 7, FieldsAre(1, image, path, first, second));
    ExpectRecord<EnumModuleRecord>(TEXT(R"({"Type":"module","ModuleBaseAddress":4})"), 2,
                                   FieldsAre(0, 0, nullptr, nullptr, 0, 4, 0, first, second));
}

TEST_F(EnumerationTest, ObjectsDeliveredOnSeveralThreadsAtOnceKeepTheirOwnTexts) {
    constexpr uint32_t THREADS = 4;
    constexpr uint32_t OBJECTS = 300;
    const auto imageOf = [](uint32_t id) { return WString(TEXT("image-")) + WString(id % 50 + 1, TEXT('x')); };
    const auto digitsOf = [](uint32_t id) {
        const std::string digits = std::to_string(id);
        return WString(digits.begin(), digits.end());
    };
    Script({40001, 400011}).On<const WCHAR, EnumCallbackSlot>(0, [&](const WCHAR&, EnumCallbackSlot& slot) {
        std::vector<std::thread> threads;
        for (uint32_t thread = 0; thread < THREADS; ++thread) {
            threads.emplace_back([&, thread] {
                for (uint32_t object = 0; object < OBJECTS; ++object) {
                    const uint32_t id = thread * OBJECTS + object;
                    const WString json = TEXT(R"({"Type":"process","PID":)") + digitsOf(id) +
                                         TEXT(R"(,"ImagePath":")") + imageOf(id) + TEXT(R"("})");
                    std::ignore = slot.onRecord(json.c_str(), slot.context);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return OXEL_SUCCESS;
    });
    std::atomic<uint32_t> delivered = 0;
    std::atomic<uint32_t> mismatched = 0;
    s_onRecord = [&](EnumRecordType, const void* opaque) {
        const auto& record = *static_cast<const EnumProcessRecord*>(opaque);
        const WString expected = imageOf(record.processId);
        std::this_thread::yield();  // Gives another thread's object the chance to land in the same buffers.
        mismatched += WStringView(record.imagePath) != expected ? 1 : 0;
        ++delivered;
        return OXEL_SUCCESS;
    };

    EXPECT_EQ(Enumerate(), OXEL_SUCCESS);
    EXPECT_EQ(delivered, THREADS * OBJECTS);
    EXPECT_EQ(mismatched, 0U);
}

TEST_F(EnumerationTest, UnusableObjectsAreSkippedAndTheWalkGoesOn) {
    m_objects = {TEXT(""),
                 TEXT(R"({"Type":"file")"),
                 TEXT(R"(["file"])"),
                 TEXT(R"({"Type":"Module"})"),
                 TEXT(R"({"Type":4})"),
                 TEXT(R"({"Type":"module","PID":"seven"})"),
                 TEXT(R"({"Type":"module","PID":-1})"),
                 TEXT(R"({"Type":"ads","FilePath":5})"),
                 TEXT(R"({"Type":"process"})"),
                 WString(5000, TEXT('[')),
                 TEXT(R"({"Type":"cmdlinefile"})")};
    std::vector<EnumRecordType> delivered;
    s_onRecord = [&](EnumRecordType type, const void*) {
        delivered.push_back(type);
        return OXEL_SUCCESS;
    };

    EXPECT_EQ(Enumerate(EnumFlag::EnumModule), Status{0x20001234});

    EXPECT_THAT(delivered, ElementsAre(EnumRecordType::CmdLineFile));
    EXPECT_EQ(m_answers, std::vector(m_objects.size(), Status{0x20FF0000}));
}

TEST_F(EnumerationTest, CallbacksExceptionStopsTheWalkWithoutReachingTheSibling) {
    m_objects.assign(2, TEXT(R"({"Type":"ads"})"));
    int calls = 0;
    s_onRecord = [&](EnumRecordType, const void*) -> Status {
        ++calls;
        throw std::bad_alloc();
    };

    EXPECT_THROW(std::ignore = Enumerate(), std::bad_alloc);

    EXPECT_EQ(calls, 1);
    EXPECT_THAT(m_answers, ElementsAre(Status{0x60190001}, Status{0x60190001}));
}

TEST_F(EnumerationTest, CallbacksExceptionsOnSeveralThreadsAtOnceStopEveryThreadAndOneIsThrown) {
    constexpr int THREADS = 4;
    constexpr int OBJECTS = 50;
    std::atomic<int> stopped = 0;
    Script({40001, 400011}).On<const WCHAR, EnumCallbackSlot>(0, [&](const WCHAR&, EnumCallbackSlot& slot) {
        std::vector<std::thread> threads;
        for (int thread = 0; thread < THREADS; ++thread) {
            threads.emplace_back([&] {
                for (int object = 0; object < OBJECTS; ++object) {
                    const Status status = slot.onRecord(TEXT(R"({"Type":"ads"})"), slot.context);
                    stopped += status == Status{0x60190001} ? 1 : 0;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return OXEL_SUCCESS;
    });
    s_onRecord = [](EnumRecordType, const void*) -> Status { throw std::runtime_error("callback"); };

    EXPECT_THROW(std::ignore = Enumerate(), std::runtime_error);

    EXPECT_EQ(stopped, THREADS * OBJECTS);
}

TEST_F(EnumerationTest, EveryCodeUnitOfANameSurvivesBothWays) {
    WString name;
    for (uint32_t unit = 0xFFFF; unit != 0; --unit) {  // Backwards, so that no two surrogates form a pair.
        name += static_cast<WCHAR>(unit);
    }
    EXPECT_EQ(BuildEnumFileRequest(Organizer(), {name.c_str()}, &OnRecord), Status{0x20001234});
    EXPECT_TRUE(FromJsonText(ParseWideJson(m_request)["FilePath"]) == name);

    const WString escaped = WString{0xD800, 'x', 0xD83D, 0xDE00, 0xDC80, 0xE9} + TEXT("\\ud800");
    ExpectRecord<EnumAdsRecord>(TEXT(R"({"Type":"ads","FilePath":"\ud800x\ud83d\uDE00\udc80\u00e9\\ud800"})"), 5,
                                FieldsAre(IsText(escaped), &m_first, &m_second));
}

}  // namespace
}  // namespace oxel::test
