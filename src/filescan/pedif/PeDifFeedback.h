// Collects what the back end is told about one file's comparisons, and sends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/detection/KoraScanParameter.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// A file as the feedback describes it. What could not be learned is left out.
struct DescribedFile {
    struct Content {
        std::int32_t size = 0;
        std::string sha1;  ///< In hexadecimal digits.
    };

    [[nodiscard]] std::int32_t SizeOrZero() const { return content ? content->size : 0; }

    std::optional<std::string> path;  ///< In UTF-8.
    std::optional<Content> content;
};

/// Owns the temporary copy of the base file that goes with the feedback, and deletes it at its end.
class PeDifFeedback {
public:
    explicit PeDifFeedback(const ParamStartScan& param) : m_param(param) {}
    PeDifFeedback(const PeDifFeedback&) = delete;
    PeDifFeedback& operator=(const PeDifFeedback&) = delete;
    ~PeDifFeedback() { DeleteOriginalFile(); }

    /// The comparison's own bytes, which are passed on unread.
    void AddItem(std::string_view bytes) { m_items.emplace_back(bytes); }

    // Each of these replaces what an earlier call left, so the version that was compared last is the one reported.
    void DescribeFiles(const WCHAR* basePath, const WCHAR* modifiedPath);
    /// The base file is copied, as it is the restore engine's and need not outlast the enumeration.
    void KeepFiles(const WCHAR* basePath, const WCHAR* modifiedPath);

    void DescribeProcess(const WString& imagePath);

    /// One blob for each item. The kept files, if wanted, go with the first. A failure does not stop the rest.
    void Send(const KoraScanParameter& detection, bool withFiles) const;

private:
    [[nodiscard]] std::vector<const WCHAR*> Attachments() const;
    void CopyOriginalFile(const WCHAR* basePath);
    void DeleteOriginalFile() noexcept;

    const ParamStartScan& m_param;
    std::vector<std::string> m_items;
    DescribedFile m_processImage;
    DescribedFile m_base;
    DescribedFile m_modified;
    WString m_feedbackFile;  ///< The modified file; empty when none is kept.
    WString m_originalFile;  ///< The copy of the base file; empty when there is none.
};

}  // namespace oxel
