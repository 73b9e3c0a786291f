/*
 * A local SignerEntries owns the memory that the sibling fills, and QuerySigners then copies names
 * and validity into the caller's slots; the public keys are not passed on. The query runs one to
 * three times: with the usual sizes, again if there are more signers than entries, and again if a
 * key buffer is too small. The stage is noted before each allocation, so that a bad_alloc can be
 * reported as a particular shortage.
 */
#include "callbacks/sysinfo/SignerQuery.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/FixedText.h"

namespace oxel {
namespace {

/// The entries of a signer query, with the public-key buffers that they point to.
class SignerEntries {
public:
    /// Fresh entries with key buffers of the usual size.
    void Reset(std::size_t count) {
        m_allocation = SignerAllocation::Entries;
        // Drops what an earlier query wrote, the stated key sizes included, so each entry starts
        // again at 2048 bytes.
        m_entries.assign(count, {.publicKeySize = USUAL_KEY_SIZE});
        m_keys.resize(count);
        ProvideKeyBuffers(count > MAX_SIGNERS ? SignerAllocation::KeysOfMoreEntries : SignerAllocation::Keys);
    }

    /// Gives each entry a buffer of the size that it states.
    void ProvideKeyBuffers(SignerAllocation allocation) {
        m_allocation = allocation;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_keys[i].assign(m_entries[i].publicKeySize, 0);
            // The assign above may move the buffer, so the pointer has to be set again after it.
            m_entries[i].publicKey = m_keys[i].data();
        }
    }

    Status Query(const PluginInterfaceClass& systemInfo, const WCHAR* path) {
        SiSignerInfoRequest request{.count = m_entries.size(), .entries = m_entries.data(), .path = path};
        const Status status = systemInfo.CallFunc(CMD_SI_QUERY_SIGNERINFO_EX, &request);
        // The count goes in as the room available and comes back as the sibling's number. It is
        // kept after a failure too, because the retry depends on it.
        m_signerCount = request.count;
        return status;
    }

    /// As the sibling last gave it; may exceed the entries.
    std::size_t SignerCount() const { return m_signerCount; }
    // Clipped so that the span stays inside the vector: with 16 entries and a count of 20 it
    // covers 16.
    std::span<const SiSignerEntry> Filled() const {
        return {m_entries.data(), std::min(m_signerCount, m_entries.size())};
    }

    SignerAllocation LastAllocation() const { return m_allocation; }

private:
    static constexpr std::uint64_t USUAL_KEY_SIZE = 2048;

    std::vector<SiSignerEntry> m_entries;
    std::vector<std::vector<std::uint8_t>> m_keys;
    std::size_t m_signerCount = 0;
    SignerAllocation m_allocation = SignerAllocation::Entries;
};

Status QueryWithGrowingBuffers(const PluginInterfaceClass& systemInfo, const WCHAR* path, SignerEntries& entries) {
    entries.Reset(MAX_SIGNERS);
    Status status = entries.Query(systemInfo, path);
    // One status stands for two shortages, and the count tells them apart.
    if (status == OXEL_SI_TOO_SMALL_BUFFER && entries.SignerCount() > MAX_SIGNERS) {
        entries.Reset(entries.SignerCount());
        status = entries.Query(systemInfo, path);
    }
    // Reached after either query above. The entries are kept, because their publicKeySize gives
    // the new sizes: one that states 4096 gets 4096 bytes. If this query fails as well, its status
    // goes to the caller.
    if (status == OXEL_SI_TOO_SMALL_BUFFER) {
        entries.ProvideKeyBuffers(SignerAllocation::LargerKeys);
        status = entries.Query(systemInfo, path);
    }
    return status;
}

}  // namespace

SignerQuery QuerySigners(const PluginInterfaceClass& systemInfo, const WCHAR* path, std::span<SignerSlot> slots) {
    // Lives outside the try block, so that the handler can still ask which stage failed.
    SignerEntries entries;
    SignerQuery query;
    try {
        query.status = QueryWithGrowingBuffers(systemInfo, path, entries);
    } catch (const std::bad_alloc&) {
        return {.status = OXEL_ERR_OUT_OF_MEMORY, .failedAllocation = entries.LastAllocation()};
    }
    if (Succeeded(query.status)) {
        // Slots past the count keep their content: 5 signers fill all of 3 slots, while 2 signers
        // leave the third as it was.
        query.count = std::min(entries.Filled().size(), slots.size());
        for (std::size_t i = 0; i < query.count; ++i) {
            SetFieldText(slots[i].name, FieldText(entries.Filled()[i].name));
            slots[i].isValid = entries.Filled()[i].isValid;
        }
    }
    return query;
}

}  // namespace oxel
