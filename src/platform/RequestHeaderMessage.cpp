/*
 * Converts a scan request header to nested messages and back. The context id sits directly in the
 * given message; the identity fields are spread over three levels, identity, details and words.
 * Both directions use the same ids, so a field added to one has to be added to the other.
 */
#include "platform/RequestHeaderMessage.h"

#include "platform/FixedText.h"

namespace oxel {
namespace {

// Three messages, each nested in the one before.
constexpr MessageId MSG_ID_IDENTITY = 0x10002;
constexpr MessageId MSG_ID_IDENTITY_GUID_A = 0x2076D;
constexpr MessageId MSG_ID_IDENTITY_GUID_B = 0x2076E;

constexpr MessageId MSG_ID_IDENTITY_DETAILS = 0x10001;
constexpr MessageId MSG_ID_IDENTITY_NAME = 0x20640;
constexpr MessageId MSG_ID_IDENTITY_VALUE = 0x20641;

constexpr MessageId MSG_ID_IDENTITY_WORDS = 0x10003;
constexpr MessageId MSG_ID_IDENTITY_WORD_1 = 0x20899;
constexpr MessageId MSG_ID_IDENTITY_WORD_2 = 0x2089A;
constexpr MessageId MSG_ID_IDENTITY_WORD_3 = 0x2089B;

}  // namespace

// Built from the innermost message outwards, because PutData() appends the child's content as it
// is at that moment. A value put into `words` after line-up with `details` would not reach the
// target.
void WriteRequestHeader(const ScanRequestHeader& header, OXEL_DataHandleWrapper& target) {
    OXEL_DataHandleWrapper words(MSG_ID_IDENTITY_WORDS);
    words.PutUInt32(MSG_ID_IDENTITY_WORD_1, header.IdentityWord1);
    words.PutUInt32(MSG_ID_IDENTITY_WORD_2, header.IdentityWord2);
    words.PutUInt32(MSG_ID_IDENTITY_WORD_3, header.IdentityWord3);

    OXEL_DataHandleWrapper details(MSG_ID_IDENTITY_DETAILS);
    details.PutUInt32(MSG_ID_IDENTITY_VALUE, header.IdentityValue);
    details.PutWString(MSG_ID_IDENTITY_NAME, FieldText(header.IdentityName));
    details.PutData(words);

    OXEL_DataHandleWrapper identity(MSG_ID_IDENTITY);
    identity.PutString(MSG_ID_IDENTITY_GUID_A, FieldText(header.IdentityGuidA));
    identity.PutString(MSG_ID_IDENTITY_GUID_B, FieldText(header.IdentityGuidB));
    identity.PutData(details);

    target.PutString(MSG_ID_CONTEXT_ID, FieldText(header.ContextId));
    target.PutData(identity);
}

void ReadRequestHeader(const OXEL_DataHandleWrapper& source, ScanRequestHeader& header) {
    // Nothing of the header's earlier content survives, whatever the source lacks.
    header = {};
    SetFieldText(header.ContextId, source.StringOrEmpty(MSG_ID_CONTEXT_ID));

    // A missing level gives a null wrapper, on which each further get fails in turn. Without the
    // details message, for example, both GUID fields are still filled, while the name is empty and
    // the value and all three words are 0.
    const OXEL_DataHandleWrapper identity = source.DataOrNull(MSG_ID_IDENTITY);
    SetFieldText(header.IdentityGuidA, identity.StringOrEmpty(MSG_ID_IDENTITY_GUID_A));
    SetFieldText(header.IdentityGuidB, identity.StringOrEmpty(MSG_ID_IDENTITY_GUID_B));

    const OXEL_DataHandleWrapper details = identity.DataOrNull(MSG_ID_IDENTITY_DETAILS);
    header.IdentityValue = details.UInt32Or(MSG_ID_IDENTITY_VALUE);
    // The view points into the message, so the text is copied into the field while `details` is
    // alive. A text too long for the field is cut to leave room for the terminator.
    SetFieldText(header.IdentityName, details.WStringOrEmpty(MSG_ID_IDENTITY_NAME));

    const OXEL_DataHandleWrapper words = details.DataOrNull(MSG_ID_IDENTITY_WORDS);
    header.IdentityWord1 = words.UInt32Or(MSG_ID_IDENTITY_WORD_1);
    header.IdentityWord2 = words.UInt32Or(MSG_ID_IDENTITY_WORD_2);
    header.IdentityWord3 = words.UInt32Or(MSG_ID_IDENTITY_WORD_3);
}

}  // namespace oxel
