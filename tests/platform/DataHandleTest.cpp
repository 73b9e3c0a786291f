#include <kitMsgBuffer.h>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/RequestHeaderMessage.h"
#include "support/Fixture.h"
#include "support/LiveHeap.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using DataHandleTest = Fixture;

OXEL_DataHandleWrapper Numbered(MessageId dataId, uint32_t number) {
    OXEL_DataHandleWrapper message(dataId);
    message.PutUInt32(1, number);
    return message;
}

TEST_F(DataHandleTest, CopiesShareAndDuplicatesDoNot) {
    OXEL_DataHandleWrapper original(7);
    const OXEL_DataHandleWrapper copy = original;
    OXEL_DataHandleWrapper assigned(8);
    assigned = original;
    OXEL_DataHandleWrapper duplicate(9);
    original.DuplicateInto(duplicate);

    original.PutUInt32(1, 5);
    original = OXEL_DataHandleWrapper::Null();

    EXPECT_EQ(copy.UInt32Or(1), 5U);
    EXPECT_EQ(assigned.UInt32Or(1), 5U);
    EXPECT_EQ(duplicate.GetSizeOf(1), 0U);
    EXPECT_EQ(duplicate.DataId(), 7U);
}

TEST_F(DataHandleTest, FillingALiveHandleReleasesWhatItHeld) {
    OXEL_DataHandleWrapper parent;
    parent.PutData(Numbered(0, 5));  // 0 is a data id like any other.

    DataHandle handle;
    EXPECT_EQ(OXEL_Msg_CreateDataHandle(1, &handle), OXEL_SUCCESS);
    EXPECT_EQ(OXEL_Msg_ShareDataHandle(parent.Handle(), &handle), OXEL_SUCCESS);
    EXPECT_EQ(OXEL_Msg_DuplicateDataHandle(handle, &handle), OXEL_SUCCESS);
    EXPECT_EQ(OXEL_Msg_GetDataAt(handle, 0, 0, &handle), OXEL_SUCCESS);

    EXPECT_EQ(OXEL_DataHandleWrapper::Adopt(handle).UInt32Or(1), 5U);
}

TEST_F(DataHandleTest, TextsAndBlobsOfAnyLengthComeBackWhole) {
    for (const size_t length : {0, 1, 1024, 1025}) {
        SCOPED_TRACE(length);
        const std::string narrow(length, 'n');
        const WString wide(length, TEXT('w'));
        const std::vector<uint8_t> blob(length, 0);
        OXEL_DataHandleWrapper message;
        message.PutString(1, narrow);
        message.PutWString(2, wide);
        message.PutBinary(3, blob.data(), blob.size());

        std::string readNarrow = "old";
        WString readWide = TEXT("old");
        std::vector<uint8_t> readBlob{9};
        EXPECT_EQ(message.GetStringAt(1, readNarrow), OXEL_SUCCESS);
        EXPECT_EQ(message.GetWStringAt(2, readWide), OXEL_SUCCESS);
        EXPECT_EQ(message.GetBinaryAt(3, readBlob), OXEL_SUCCESS);
        EXPECT_EQ(readNarrow, narrow);
        EXPECT_EQ(readWide, wide);
        EXPECT_EQ(readBlob, blob);
    }
}

TEST_F(DataHandleTest, MissingAndMistypedItemsFail) {
    OXEL_DataHandleWrapper message = Numbered(0, 5);
    EXPECT_EQ(message.PutWString(2, static_cast<const WCHAR*>(nullptr)), Status{0xE0FF0007});

    for (const MessageId id : {1, 2}) {
        WString text = TEXT("old");
        EXPECT_TRUE(Failed(message.GetWStringAt(id, text)));
        EXPECT_EQ(text, TEXT(""));
    }
    uint32_t number = 9;
    EXPECT_TRUE(Failed(message.GetUInt32At(1, number, 1)));
    EXPECT_EQ(number, 9U);
    EXPECT_EQ(OXEL_DataHandleWrapper::Null().GetSizeOf(1), 0U);
}

TEST_F(DataHandleTest, ChangingACopyLeavesTheOriginalAndItsLentTextsAlone) {
    OXEL_DataHandleWrapper parent;
    parent.PutData(Numbered(4, 5));
    OXEL_DataHandleWrapper nested = parent.DataOrNull(4);
    nested.PutUInt32(1, 6);
    EXPECT_EQ(parent.DataOrNull(4).GetSizeOf(1), 1U);
    EXPECT_EQ(nested.GetSizeOf(1), 2U);

    OXEL_DataHandleWrapper lender;
    lender.PutWString(2, WStringView(TEXT("lent")));
    OXEL_DataHandleWrapper duplicate = lender.Duplicate();
    const WCHAR* text = nullptr;
    ASSERT_EQ(lender.GetConstWstrAt(2, text), OXEL_SUCCESS);
    lender.PutUInt32(3, 7);  // Its own copy of the items, while the duplicate keeps the first.
    duplicate = OXEL_DataHandleWrapper::Null();
    EXPECT_EQ(WStringView(text), TEXT("lent"));
    EXPECT_EQ(lender.UInt32Or(3), 7U);
}

TEST_F(DataHandleTest, ALentTextStaysThroughEveryCopyItsMessageMakes) {
    OXEL_DataHandleWrapper lender;
    lender.PutWString(2, WStringView(TEXT("lent")));
    const WCHAR* text = nullptr;
    ASSERT_EQ(lender.GetConstWstrAt(2, text), OXEL_SUCCESS);
    // Each change after a duplicate gives the lender items of its own; the text must not go with the duplicates.
    for (uint32_t number = 0; number < 3; ++number) {
        OXEL_DataHandleWrapper duplicate = lender.Duplicate();
        lender.PutUInt32(3, number);
    }
    EXPECT_EQ(WStringView(text), TEXT("lent"));
    EXPECT_EQ(lender.GetSizeOf(3), 3U);
}

TEST_F(DataHandleTest, AMessageWhoseItemsComeAndGoDoesNotGrow) {
    const WString path(500, TEXT('p'));  // As an archive member's path is put, and erased for the next member.
    OXEL_DataHandleWrapper record;
    record.PutWString(1, path);
    const size_t before = LiveHeapBytes();
    for (int member = 0; member < 10'000; ++member) {
        EXPECT_EQ(record.Erase(1), OXEL_SUCCESS);
        record.PutWString(1, path);
    }
    EXPECT_LT(LiveHeapBytes(), before + 100'000);
    EXPECT_EQ(record.WStringOrEmpty(1), path);
}

TEST_F(DataHandleTest, AMessagePutIntoItselfHoldsWhatItHadBefore) {
    OXEL_DataHandleWrapper message = Numbered(3, 5);
    message.PutData(message);
    message.PutData(message);

    EXPECT_EQ(message.GetSizeOf(3), 2U);
    EXPECT_EQ(message.DataOrNull(3, 0).GetSizeOf(3), 0U);
    EXPECT_EQ(message.DataOrNull(3, 1).GetSizeOf(3), 1U);
    EXPECT_EQ(message.DataOrNull(3, 1).DataOrNull(3).UInt32Or(1), 5U);
}

TEST_F(DataHandleTest, ManyItemsKeepTheirOrder) {
    OXEL_DataHandleWrapper message;
    for (uint32_t number = 0; number < 100; ++number) {
        message.PutUInt32(number % 3, number);
        message.PutWString(10, WString(number, TEXT('w')));
    }
    for (uint32_t number = 0; number < 100; ++number) {
        EXPECT_EQ(message.UInt32Or(number % 3, 999), number % 3) << "first of each id";
        uint32_t read = 0;
        EXPECT_EQ(message.GetUInt32At(number % 3, read, number / 3), OXEL_SUCCESS);
        EXPECT_EQ(read, number);
        EXPECT_EQ(message.WStringOrEmpty(10, number).size(), number);
    }
}

TEST_F(DataHandleTest, EachDataIdHasItsOwnReadPosition) {
    OXEL_DataHandleWrapper list;
    for (const uint32_t number : {1, 2, 3}) {
        list.PutData(Numbered(20, 20 + number));
        list.PutData(Numbered(10, 10 + number));
    }
    EXPECT_EQ(list.Erase(10, 1), OXEL_SUCCESS);

    std::vector<uint32_t> read;
    for (const MessageId dataId : {10, 20, 20, 10, 10, 20}) {
        OXEL_DataHandleWrapper item;
        read.push_back(Succeeded(list.ReadNextData(dataId, item)) ? item.UInt32Or(1) : 0);
    }
    EXPECT_THAT(read, ElementsAre(11, 21, 22, 13, 0, 23));
}

TEST_F(DataHandleTest, RequestHeaderTravelsInItsLayout) {
    const ScanRequestHeader header{
        "00000002-0001-0000-0000-000000000001", "guid a", "guid b", TEXT("name"), 1, 2, 3, 4};
    OXEL_DataHandleWrapper message(0x20515);
    WriteRequestHeader(header, message);

    const OXEL_DataHandleWrapper identity = message.DataOrNull(0x10002);
    const OXEL_DataHandleWrapper details = identity.DataOrNull(0x10001);
    const OXEL_DataHandleWrapper words = details.DataOrNull(0x10003);
    EXPECT_EQ(message.StringOrEmpty(0x207D3), "00000002-0001-0000-0000-000000000001");
    EXPECT_EQ(identity.StringOrEmpty(0x2076D), "guid a");
    EXPECT_EQ(identity.StringOrEmpty(0x2076E), "guid b");
    EXPECT_EQ(details.WStringOrEmpty(0x20640), TEXT("name"));
    EXPECT_THAT((std::vector{details.UInt32Or(0x20641), words.UInt32Or(0x20899), words.UInt32Or(0x2089A),
                             words.UInt32Or(0x2089B)}),
                ElementsAre(1, 2, 3, 4));

    ScanRequestHeader read;
    ReadRequestHeader(message, read);
    EXPECT_EQ(WStringView(read.IdentityName), TEXT("name"));
    EXPECT_STREQ(read.ContextId, header.ContextId);
    EXPECT_STREQ(read.IdentityGuidA, "guid a");
    EXPECT_STREQ(read.IdentityGuidB, "guid b");
    EXPECT_THAT((std::vector{read.IdentityValue, read.IdentityWord1, read.IdentityWord2, read.IdentityWord3}),
                ElementsAre(1, 2, 3, 4));
}

TEST_F(DataHandleTest, RequestHeaderCutsLongTextsAndZeroesWhatIsMissing) {
    OXEL_DataHandleWrapper details(0x10001);
    details.PutWString(0x20640, WString(200, TEXT('n')));
    OXEL_DataHandleWrapper identity(0x10002);
    identity.PutData(details);
    OXEL_DataHandleWrapper message(0x20515);
    message.PutString(0x207D3, std::string(50, 'c'));
    message.PutData(identity);

    ScanRequestHeader header{.IdentityGuidA = "old", .IdentityWord3 = 9};
    ReadRequestHeader(message, header);

    EXPECT_EQ(header.ContextId, std::string(36, 'c'));
    EXPECT_EQ(header.IdentityName, WString(127, TEXT('n')));
    EXPECT_STREQ(header.IdentityGuidA, "");
    EXPECT_EQ(header.IdentityWord3, 0U);
}

}  // namespace
}  // namespace oxel::test
