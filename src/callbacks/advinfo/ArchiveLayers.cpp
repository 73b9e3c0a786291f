/*
 * Keeps a count of the archive layers that the engine is inside, and an entry for the outermost
 * ten, so that a password on an attachment can be traced outwards to the e-mail around it. Layer
 * begin and end move the count, an extraction record completes the current entry, and the password
 * handler searches the entries that enclose it. Beyond the table CurrentLayer gives null, and the
 * handlers then leave the entries alone.
 */
#include "callbacks/advinfo/ArchiveLayers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "platform/Log.h"

namespace oxel {
namespace {

/// Null while the count lies outside the table.
ArchiveLayerEntry* CurrentLayer(ArchiveLayerTable& layers) {
    return layers.count >= 1 && layers.count <= std::ssize(layers.entries) ? &layers.entries[layers.count - 1]
                                                                           : nullptr;
}

bool NeedsPassword(std::uint32_t protection) {
    // One bit of alwaysCount is enough, while the bits of countUnlessWaived yield to the waiver:
    // 0x1 gives true, 0x8000'0001 false and 0x8000'0002 true.
    constexpr std::uint32_t alwaysCount = 0x6000'000A;
    constexpr std::uint32_t countUnlessWaived = 0x5;
    constexpr std::uint32_t waiver = 0x8000'0000;
    return (protection & alwaysCount) != 0 || ((protection & countUnlessWaived) != 0 && (protection & waiver) == 0);
}

bool IsEmail(const ArchiveLayerEntry& layer) {
    constexpr std::uint16_t compoundDocument = 1;
    constexpr std::uint16_t mailSubtype = 6;
    constexpr std::uint16_t mailMessage = 6010;
    return (layer.fileType == compoundDocument && layer.fileSubtype == mailSubtype) || layer.fileType == mailMessage;
}

}  // namespace

void HandleLayerBegin(const KORAFI_LAYER_BGN& record, ArchiveLayerTable& layers) {
    // The count moves even when no entry does: layers 11 and 12 are not stored, and two ends lead
    // back to entry 10, still intact.
    ++layers.count;
    if (ArchiveLayerEntry* layer = CurrentLayer(layers)) {
        layer->fileType = static_cast<std::uint16_t>(record.fileType);
        layer->fileSubtype = static_cast<std::uint16_t>(record.fileSubtype);
    }
}

void HandleLayerEnd(ArchiveLayerTable& layers) {
    --layers.count;
}

void HandleExtractionBegin(const KORAFI_BGNEXTRACT& record, ArchiveLayerTable& layers) {
    if (ArchiveLayerEntry* layer = CurrentLayer(layers); layer != nullptr && record.info != nullptr) {
        *layer = {record.info->fileType, record.info->fileSubtype, record.info->flags};
    }
}

void HandlePasswordProtected(const KORAFI_PW_PROTECT& record, ArchiveLayerTable& layers) {
    const ArchiveLayerEntry* current = CurrentLayer(layers);
    if (current == nullptr || !current->flags.Has(KoraExtractFlag::Attachment) || !NeedsPassword(record.protection)) {
        return;
    }
    const auto enclosing = std::span(layers.entries).first(layers.count - 1);
    // Stops at the innermost layer that is an e-mail or no attachment. An archive within an
    // archive within an e-mail thus counts only if both archives are attachments.
    const auto nearest = std::find_if(enclosing.rbegin(), enclosing.rend(), [](const ArchiveLayerEntry& layer) {
        return IsEmail(layer) || !layer.flags.Has(KoraExtractFlag::Attachment);
    });
    if (nearest != enclosing.rend() && IsEmail(*nearest)) {
        layers.passwordProtected = true;
        LOG_TRACE << "detect password-protected e-mail attachment";
    }
}

}  // namespace oxel
