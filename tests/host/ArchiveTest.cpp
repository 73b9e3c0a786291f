/*
 * Builds archives in memory with libarchive, writes them to disk and runs the host over them. Pack
 * makes one archive from names and contents, and Nest calls it repeatedly to put zips inside each
 * other. The tests follow a marked member through formats, filters and layers to the name it is
 * reported under. They also fix what happens when an archive cannot be read to its end: an error,
 * and no action on the file.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gmock/gmock.h>

#include "HostFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Members = std::vector<std::pair<std::string, std::string>>;

/// The format and the filter are named as libarchive names them.
std::string Pack(const Members& members, const char* format, const char* filter = nullptr, bool encrypted = false) {
    std::string packed;
    archive* writer = archive_write_new();
    archive_write_set_format_by_name(writer, format);
    if (filter != nullptr) {
        archive_write_add_filter_by_name(writer, filter);
    }
    if (encrypted) {
        // The option names the zip format, so it can be set only once the format has been chosen.
        archive_write_set_options(writer, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(writer, "secret");
    }
    // Otherwise libarchive would fill the last block up to its full size, and padding would follow
    // the archive.
    archive_write_set_bytes_in_last_block(writer, 1);
    const auto append = [](archive* /*writer*/, void* text, const void* bytes, std::size_t count) {
        static_cast<std::string*>(text)->append(static_cast<const char*>(bytes), count);
        // Reports the whole chunk as taken; a smaller number would make libarchive offer the rest
        // again.
        return static_cast<la_ssize_t>(count);
    };
    EXPECT_EQ(archive_write_open(writer, &packed, nullptr, append, nullptr), ARCHIVE_OK);
    for (const auto& [name, content] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_mode(entry, AE_IFREG | 0644);
        // The size has to be known before the header is written, because tar formats store it
        // there, ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, content.data(), content.size());
        archive_entry_free(entry);
    }
    // Freeing also closes the archive, and closing writes what is still buffered and the zip's
    // directory. `packed` is complete only after this line.
    archive_write_free(writer);
    return packed;
}

/// Whether this build of libarchive compresses so by itself, rather than through a program of that name.
bool CanPack(const char* filter) {
    archive* writer = archive_write_new();
    // libarchive answers with a warning instead of ARCHIVE_OK when it would have to run an outside
    // program.
    const bool builtIn = archive_write_add_filter_by_name(writer, filter) == ARCHIVE_OK;
    archive_write_free(writer);
    return builtIn;
}

std::string Nest(std::string content, int layers) {
    // Works from the inside out: with two layers, the content becomes member z of a zip, which
    // becomes member z of another.
    for (int layer = 0; layer < layers; ++layer) {
        content = Pack({{"z", content}}, "zip");
    }
    return content;
}

/// Long enough to be compressed, which hides the marker from a scan of the archive's own bytes.
const std::string MARKED = std::string(300, '.') + MARKER + std::string(300, '.');

using HostArchives = HostFixture;

TEST_F(HostArchives, NamesEveryMarkedMemberOnceWhateverTheFormat) {
    const Members members = {{"a", MARKED}, {"clean", "nothing"}, {"dir/b", MARKED}};
    Write("in/1.tar.gz", Pack({{"inner.zip", Pack(members, "zip")}}, "ustar", "gzip"));
    Write("in/2.tar", Pack(members, "gnutar"));
    // The Windows build's libarchive has zlib alone, so the host can open neither of these there either.
    const bool packsAll = CanPack("xz") && CanPack("bzip2");
    if (packsAll) {
        // The raw format holds one nameless stream, so the layer takes the outer file's name
        // without its last suffix: 3.7z.xz gives 3.7z/a.
        Write("in/3.7z.xz", Pack({{"", Pack({{"a", MARKED}}, "7zip")}}, "raw", "xz"));
        Write("in/6.cpio.bz2", Pack({{"a", MARKED}}, "newc", "bzip2"));
    }
    // The zip neither begins nor ends the file, so it has to be found between the code before it
    // and the filler after it.
    Write("in/4.exe", "a self-extractor's code" + Pack({{"a", MARKED}}, "zip") + std::string(3000, 's'));
    // Here the marker follows the archive and belongs to no member. It is found in the file's own
    // bytes and reported with an empty member name.
    Write("in/5.zip", Pack({{"clean", "nothing"}}, "zip") + MARKER);
    Write("in/7.tar", Pack({{"a", MARKED}}, "v7tar"));
    Write("in/8.img.gz", Pack({{"", std::string(4096, '\0') + MARKED}}, "raw", "gzip"));
    // Two tar archives end to end in one gzip stream. The marker is in the second, so reading has
    // to go on past the end mark of the first.
    Write("in/9.tar.gz", Pack({{"", Pack({{"clean", ""}}, "ustar") + Pack({{"a", MARKED}}, "ustar")}}, "raw", "gzip"));
    Write("in/empty.gz", Pack({{"", ""}}, "raw", "gzip"));
    Write("in/clean.zip", Pack({{"clean", "nothing"}}, "zip"));
    // Begins like a compressed file but cannot be unpacked. It must count as an ordinary scanned
    // file and not as an error.
    Write("in/no-archive", "\x1f\x9d\x90\xff\xff\xff\xff only looks like one");

    Strings expected = {"in/1.tar.gz | inner.zip/a",
                        "in/1.tar.gz | inner.zip/dir/b",
                        "in/2.tar | a",
                        "in/2.tar | dir/b",
                        "in/3.7z.xz | 3.7z/a",
                        "in/4.exe | a",
                        "in/5.zip | ",
                        "in/6.cpio.bz2 | 6.cpio/a",
                        "in/7.tar | a",
                        "in/8.img.gz | 8.img",
                        "in/9.tar.gz | a"};
    if (!packsAll) {
        std::erase(expected, "in/3.7z.xz | 3.7z/a");
        std::erase(expected, "in/6.cpio.bz2 | 6.cpio/a");
    }

    const HostRun run = Run({"scan", "--json", "in"});
    EXPECT_THAT(run.Events("detection", {"path", "member"}), testing::ElementsAreArray(expected));
    // The second figure counts detections, not files: nine marked files give eleven, because
    // 1.tar.gz and 2.tar hold two marked members each. Without xz and bzip2, two files and two
    // detections drop out.
    EXPECT_EQ(run.Summary(), packsAll ? "12 | 11 | 0" : "10 | 9 | 0");
    if (!packsAll) {
        // Skips only after the checks above have run, so the other formats are tested in any case.
        GTEST_SKIP() << "This build of libarchive has no xz or bzip2: those two archives were left out";
    }
}

TEST_F(HostArchives, TheActionMeetsTheWholeArchiveAndTheScanGoesOn) {
    const std::string packed = Pack({{"a", MARKED}, {"b", MARKED}}, "zip");
    Write("in/1.zip", packed);
    Write("in/2.zip", packed);
    EXPECT_THAT(Run({"access", "--json", "in/1.zip"}).Events("access", {"verdict"}), ElementsAre("blocked"));

    const HostRun run = Run({"scan", "--json", "--action", "quarantine", "--state", "own", "in"});
    // Both archives hold a marked b as well, but the action on a takes the whole file away, so b
    // is not reported. The scan then goes on with the next archive.
    EXPECT_THAT(run.Events("detection", {"path", "member", "action"}),
                ElementsAre("in/1.zip | a | quarantine", "in/2.zip | a | quarantine"));
    EXPECT_EQ(run.Summary(), "2 | 2 | 0");
    EXPECT_TRUE(std::filesystem::is_empty(Root() / "in"));
    EXPECT_EQ(Run({"scan", "--json", "own/quarantine"}).Summary(), "4 | 4 | 0");
}

TEST_F(HostArchives, AnArchiveThatCannotBeFinishedIsNeverCleanAndNeverActedOn) {
    const std::string gzip = Pack({{"a", MARKED}}, "ustar", "gzip");
    std::string wrongChecksum = Pack({{"a", "nothing"}}, "zip");
    // Offset 16 of a zip's central directory entry is the member's CRC-32. Flipping one bit there
    // leaves the content readable but no longer matching its checksum.
    wrongChecksum[wrongChecksum.rfind("PK\x01\x02") + 16] ^= 1;
    Write("in/checksum.zip", wrongChecksum);
    Write("in/cut.tar.gz", gzip.substr(0, gzip.size() / 2));
    // One layer more than the 20 that the last test still expects to be searched.
    Write("in/deep.zip", Nest(MARKED, 21));
    // 129 MiB of zeros pack into a small file, so it is the expanded size that stops the scan.
    Write("in/huge.zip", Pack({{"zeros", std::string(129 << 20, '\0')}}, "zip"));
    Write("in/locked.zip", Pack({{"a", MARKED}}, "zip", nullptr, true));

    const HostRun run = Run({"scan", "--json", "--action", "delete", "in"});
    EXPECT_THAT(run.Events("error", {"path", "reason"}),
                ElementsAre(HasSubstr("damaged"), HasSubstr("damaged"), HasSubstr("layers"), HasSubstr("expands"),
                            HasSubstr("password")));
    EXPECT_EQ(run.Summary(), "0 | 0 | 5");
    EXPECT_EQ(run.exitStatus, 2);
    // All five files are still there although the action was delete and some of them contain the
    // marker.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Root() / "in"), {}), 5);
}

TEST_F(HostArchives, FindsWhatLiesInTheDeepestLayerOrBehindABadMember) {
    Write("in/deep.zip", Nest(MARKED, 20));
    // The locked member comes first, so the scan must carry on past its error to reach b.
    Write("in/mixed.zip", Pack({{"locked.zip", Pack({{"a", "x"}}, "zip", nullptr, true)}, {"b", MARKED}}, "zip"));
    const HostRun run = Run({"scan", "--json", "in"});
    EXPECT_THAT(run.Events("detection", {"path"}), ElementsAre("in/deep.zip", "in/mixed.zip"));
    EXPECT_THAT(run.Events("error", {"path", "member"}), ElementsAre("in/mixed.zip | locked.zip/a"));
    // A detection outweighs an error: the status is 1 although locked.zip could not be read.
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
}  // namespace oxel::test
