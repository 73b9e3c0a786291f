// The records of a change journal, as raw replies of the volume. A scan that succeeds has scanned each file that they
// name once, and no other; one that meets a broken record does not succeed.
//
// Replies are parted by "NEXTPAGE". In them "FILEID_0" to "FILEID_3" stand for the reference numbers of four files.
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <set>

#include "Harness.h"
#include "standin/windows/Drives.h"
#include "standin/windows/ScriptedJournal.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

/// What the volume has yet to answer; without a value the stand-in answers.
std::optional<std::deque<std::string>> g_replies;

const std::array<WString, 4> FILES{TEXT("D:\\a"), TEXT("D:\\b.exe"), TEXT("D:\\sub\\c"), TEXT("D:\\sub\\deep\\d")};

class JournalScenario : public ScanFixture {
public:
    /// Takes the drive past its first run, which is a full scan.
    void Start(Input) {
        const auto journal = std::make_shared<standin::ScriptedJournal>();
        std::filesystem::create_directories(TestFolder() / "d");
        standin::MapDrive('D', TestFolder() / "d", {.journal = journal});
        for (const WString& path : FILES) {
            AddFile(path);
            const USN usn = journal->Append(HostPathOf(path), USN_REASON_FILE_CREATE);
            m_fileIds.push_back(journal->Records(usn, 1).at(0).fileId);
        }
        StartModule();
        ASSERT_EQ(ScanDrive(), OXEL_SUCCESS);
        ASSERT_EQ(Engine().Scans().Size(), FILES.size());
    }

    void Play(Input& input) {
        g_replies.emplace();
        for (std::string reply; !(reply = input.Until("NEXTPAGE")).empty();) {
            g_replies->push_back(WithFileIds(std::move(reply)));
        }
        const std::optional<std::set<WString>> changed = ChangedFiles();

        const auto before = std::ssize(Engine().ScannedPaths());
        const Status status = ScanDrive();
        g_replies.reset();

        std::vector<WString> scanned = Engine().ScannedPaths();
        scanned.erase(scanned.begin(), scanned.begin() + before);
        EXPECT_EQ(Succeeded(status), changed.has_value());
        if (changed) {
            EXPECT_THAT(scanned, testing::UnorderedElementsAreArray(*changed));
        }
    }

private:
    static Status ScanDrive() {
        ScanTask task = ScanTask::ManualPath(TEXT("D:\\"));
        task.request.mode = ManualScanMode::Full;
        return Scan(task);
    }

    std::string WithFileIds(std::string reply) const {
        for (std::size_t index = 0; index < m_fileIds.size(); ++index) {
            const std::string token = "FILEID_" + std::to_string(index);
            for (std::size_t at = 0; (at = reply.find(token, at)) != std::string::npos;) {
                std::memcpy(&reply[at], &m_fileIds[index], token.size());
            }
        }
        return reply;
    }

    /// Nothing when a record is broken.
    std::optional<std::set<WString>> ChangedFiles() const {
        std::set<WString> changed;
        for (std::string_view rest : *g_replies) {
            while (!rest.empty()) {
                const auto record = Input(rest).Number<USN_RECORD>();
                if (record.RecordLength < 64 || record.RecordLength > rest.size() || record.RecordLength % 8 != 0) {
                    return std::nullopt;
                }
                const auto file = std::ranges::find(m_fileIds, record.FileReferenceNumber);
                if (file != m_fileIds.end() && (record.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    (record.Reason & (USN_REASON_FILE_DELETE | USN_REASON_RENAME_OLD_NAME)) == 0) {
                    changed.insert(FILES[file - m_fileIds.begin()]);
                }
                rest.remove_prefix(record.RecordLength);
            }
        }
        return changed;
    }

    std::vector<std::uint64_t> m_fileIds;
};

/// Writes the number to go on from and the next reply's records; gives their size.
DWORD AnswerRead(const READ_USN_JOURNAL_DATA_V0& request, char* out, DWORD room) {
    const USN next = request.StartUsn + 1;
    std::string reply(reinterpret_cast<const char*>(&next), sizeof next);
    if (!g_replies->empty()) {
        reply += g_replies->front();
        g_replies->pop_front();
    }
    return static_cast<DWORD>(reply.copy(out, room));
}

}  // namespace

void Fuzz(Input& input) {
    RunInFixture<JournalScenario>(input);
}

// The linker's --wrap leads the module's calls here.
// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" decltype(DeviceIoControl) __real_DeviceIoControl;
extern "C" BOOL __wrap_DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                                       DWORD* returned, OVERLAPPED* overlapped) {
    if (code != FSCTL_READ_USN_JOURNAL || !g_replies) {
        return __real_DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
    }
    *returned = AnswerRead(*static_cast<READ_USN_JOURNAL_DATA_V0*>(in), static_cast<char*>(out), outSize);
    return TRUE;
}
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

}  // namespace oxel::test
