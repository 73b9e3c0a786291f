/*
 * Builds the protobuf packages in which census findings are reported. The base class owns the
 * message through its general type and can measure and serialize it; each derived class creates
 * its own kind of message and appends an item to it with every AddItem. A shared template fills
 * the fields that both kinds of item have.
 */
#include "handlers/census/SnakeBlob.h"

#include <algorithm>
#include <string>
#include <utility>

#include "proto/cobra.pb.h"
#include "proto/viper.pb.h"
#include "scanmanager/queues/CobraQueue.h"

namespace oxel::scan {
namespace {

/// The low byte of each character, which is the form that the receiver reads. It need not be valid UTF-8.
std::string Narrowed(WStringView text) {
    std::string bytes(text.size(), '\0');
    // Anything above the low byte is lost: U+0142 becomes 0x42, the letter B.
    std::ranges::transform(text, bytes.begin(), [](WCHAR character) { return static_cast<char>(character); });
    return bytes;
}

/// Fills all that the items of the two packages have in common.
template <class Item>
void FillItem(Item& item, WStringView filePath, const CensusFindings& findings) {
    auto& file = *item.mutable_file_info();
    file.set_file_path(Narrowed(filePath));
    file.set_stat_value(findings.statValue);
    file.set_sha1(findings.sha1.data(), findings.sha1.size());
    file.set_prevalence(findings.prevalence);
    // The cast changes the type but not the number, so the numbers of SignerState are what the
    // package carries.
    file.set_signer_state(static_cast<decltype(file.signer_state())>(findings.signer.state));
    // For any other state the name is left unset.
    if (findings.signer.state == SignerState::Signed) {
        file.set_signer_name(Narrowed(findings.signer.name));
    }

    item.mutable_detection_info()->set_prevalence_threshold(findings.threshold);

    auto& versions = *item.mutable_version_info();
    versions.set_module_major(findings.moduleVersion.major);
    versions.set_module_minor(findings.moduleVersion.minor);
    versions.set_module_build(findings.moduleVersion.build);
    versions.set_pattern_version(findings.patternVersion);
}

}  // namespace

CSnakeBlob::CSnakeBlob(WString filePath, std::unique_ptr<google::protobuf::MessageLite> message)
    : m_filePath(std::move(filePath)), m_message(std::move(message)) {}

CSnakeBlob::~CSnakeBlob() = default;

std::size_t CSnakeBlob::GetSize() const {
    return m_message->ByteSizeLong();
}

// The buffer needs room for GetSize() bytes, taken after the last AddItem; with less, protobuf
// writes nothing and the result is false.
bool CSnakeBlob::Serialize(std::span<std::byte> buffer) const {
    return m_message->SerializeToArray(buffer.data(), static_cast<int>(buffer.size()));
}

CobraBlob::CobraBlob(WString filePath, const CobraQueueItem& detection)
    : CSnakeBlob(std::move(filePath), std::make_unique<cobra::CobraFeedBackInfo>()), m_detection(detection) {}

void CobraBlob::AddItem(const CensusFindings& findings) {
    // Must name the same message type that the constructor created. Each call appends, so a second
    // one leaves the first item as it was.
    cobra::CobraFeedBackItems& item = *Message<cobra::CobraFeedBackInfo>().add_items();
    FillItem(item, FilePath(), findings);

    // The same submessage in which FillItem has already set the threshold; the threat's fields are
    // added beside it.
    cobra::DetectionInfo& detection = *item.mutable_detection_info();
    detection.set_threat_name(Narrowed(m_detection.threatName));
    detection.set_threat_path(Narrowed(m_detection.path));
    detection.set_threat_sha1(m_detection.sha1.data(), m_detection.sha1.size());
}

ViperBlob::ViperBlob(WString filePath)
    : CSnakeBlob(std::move(filePath), std::make_unique<viper::ViperFeedBackInfo>()) {}

void ViperBlob::AddItem(const CensusFindings& findings) {
    FillItem(*Message<viper::ViperFeedBackInfo>().add_items(), FilePath(), findings);
}

}  // namespace oxel::scan
