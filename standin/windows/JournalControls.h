// The change-journal controls of a volume, over the journal that a test writes. The Linux stand-in answers the
// module's DeviceIoControl with them, and a test program on Windows answers the same controls for its own drive.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include <windows.h>

#include "standin/windows/ChangeJournal.h"

namespace oxel::standin {

/// The two buffers of one control. Neither need be aligned.
class Exchange {
public:
    Exchange(std::span<const char> in, std::span<char> out) : m_in(in), m_out(out) {}

    template <class Request>
    [[nodiscard]] std::optional<Request> Input() const {
        Request request{};
        if (m_in.size() < sizeof request) {
            return std::nullopt;
        }
        std::memcpy(&request, m_in.data(), sizeof request);
        return request;
    }

    [[nodiscard]] std::size_t Written() const { return m_written; }
    [[nodiscard]] std::size_t Room() const { return m_out.size() - m_written; }

    /// The caller has made sure of the room.
    void Append(const void* bytes, std::size_t size) {
        std::memcpy(m_out.data() + m_written, bytes, size);
        m_written += size;
    }

private:
    std::span<const char> m_in;
    std::span<char> m_out;
    std::size_t m_written = 0;
};

/// The name by which a test makes one control alone fail, as "FSCTL_READ_USN_JOURNAL"; nothing for a code that is no
/// journal control.
[[nodiscard]] std::optional<const char*> JournalControlName(DWORD code);

/// Runs a journal control (`JournalControlName` knows its code) on a volume with this journal, or with none, and gives
/// the error, ERROR_SUCCESS when it succeeded.
[[nodiscard]] DWORD RunJournalControl(ChangeJournal* journal, DWORD code, Exchange& exchange);

}  // namespace oxel::standin
