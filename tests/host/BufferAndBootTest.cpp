#include <gmock/gmock.h>

#include "HostFixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

using BufferCommand = HostFixture;

/// The host makes an image the machine's disk, or one of its drives, only over the Linux stand-in.
constexpr const char* IMAGE_AS_DISK = "a disk image as a disk of the machine";
using BootCommand = HostFixture;

/// Two sectors with the marker in place of a boot program, and `fields` at `offset`.
std::string MarkedImage(std::size_t offset, const std::string& fields) {
    // Each replacement is as long as what it replaces, so the image stays at 1024 bytes. The
    // fields must not reach into the marker, which starts at 100.
    return std::string(1024, '\0').replace(100, MARKER.size(), MARKER).replace(offset, fields.size(), fields);
}

// The s suffix keeps the zero bytes. At offset 440 the first six bytes end at 446, where an MBR's
// partition table begins.
const std::string SIGNATURE_AND_PARTITION = "DISK\0\0\x80\0\0\0\x06\0\0\0\x01\0\0\0\x01\0\0\0"s;

TEST_F(BufferCommand, ExitStatusTellsCleanFromDetectedFromUnscanned) {
    // The second argument is the text given on standard input, not a command to run.
    const HostRun marked = Run({"buffer", "--json"}, "echo " + MARKER);
    EXPECT_EQ(marked.exitStatus, 1);
    EXPECT_THAT(marked.Events("detection", {"path", "name"}), ElementsAre("stdin | Oxel_Test_Marker"));
    EXPECT_EQ(marked.Summary(), "1 | 1 | 0");

    // Empty input counts as one clean scan, not as an error.
    for (const char* input : {"echo hello", ""}) {
        const HostRun clean = Run({"buffer", "--json"}, input);
        EXPECT_EQ(clean.exitStatus, 0);
        EXPECT_EQ(clean.Summary(), "1 | 0 | 0");
    }
    // 0x2000001 bytes is 32 MiB and one byte more. The other input starts as a 7z archive does but
    // cannot be unpacked. Both must end as errors and not as clean.
    for (const std::string& input : {std::string(0x2000001, 'x'), "7z\xBC\xAF\x27\x1C damaged"s}) {
        const HostRun unscanned = Run({"buffer", "--json"}, input);
        EXPECT_EQ(unscanned.exitStatus, 2);
        EXPECT_EQ(unscanned.Summary(), "0 | 0 | 1");
    }
}

TEST_F(BootCommand, RebuildsAnMbrOnlyWhenAskedTo) {
    OXEL_NEEDS_STANDIN(IMAGE_AS_DISK);
    const std::string disk = MarkedImage(440, SIGNATURE_AND_PARTITION);
    Write("disk.img", disk);
    const HostRun reported = Run({"boot", "disk.img", "--action", "delete", "--json"});
    EXPECT_EQ(reported.exitStatus, 1);
    EXPECT_THAT(reported.Events("detection", {"path", "name", "action"}),
                ElementsAre("disk.img | Oxel_Test_Marker | report"));
    EXPECT_EQ(reported.Summary(), "1 | 1 | 0");
    EXPECT_EQ(Read("disk.img"), disk);

    const HostRun cleaned = Run({"boot", "disk.img", "--clean"});
    // The status is still 1 after a successful clean, because something was detected. The next run
    // returns 0.
    EXPECT_EQ(cleaned.exitStatus, 1);
    EXPECT_THAT(cleaned.output, HasSubstr("disk.img: Oxel_Test_Marker (cleaned)"));
    EXPECT_THAT(Read("disk.img"), HasSubstr("Invalid partition table"));
    // The 70 bytes from 440 to 509 hold the disk signature and the partition table. Losing them
    // would lose the partitions, so the new boot program must leave them alone.
    EXPECT_EQ(Read("disk.img").substr(440, 70), disk.substr(440, 70));

    const HostRun again = Run({"boot", "disk.img", "--json"});
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.Summary(), "1 | 0 | 0");
}

TEST_F(BootCommand, KnowsAVolumeFromADisk) {
    OXEL_NEEDS_STANDIN(IMAGE_AS_DISK);
    const std::string fat = MarkedImage(11, "\0\2\1\1\0\2\x70\0\xA0\5\xF9\3\0"s);
    Write("fat.img", fat);
    EXPECT_EQ(Run({"boot", "fat.img", "--clean"}).exitStatus, 1);
    // This message comes from a volume's boot program, not the MBR's, and so shows which of the
    // two was written.
    EXPECT_THAT(Read("fat.img"), HasSubstr("Non-System disk"));
    // Bytes 11 to 61 describe the FAT volume and have to survive the new boot program.
    EXPECT_EQ(Read("fat.img").substr(11, 51), fat.substr(11, 51));

    const std::string ntfs = MarkedImage(3, "NTFS    \0\2\x08"s);
    Write("ntfs.img", ntfs);
    const HostRun refused = Run({"boot", "ntfs.img", "--clean", "--json"});
    // An NTFS volume is detected but not rebuilt: the action fails, an error event carries the
    // status, and the image is left as it was.
    EXPECT_THAT(refused.Events("detection", {"action"}), ElementsAre("failed"));
    EXPECT_THAT(refused.Events("error", {"path", "status"}), ElementsAre("ntfs.img | 0xE018000E"));
    EXPECT_EQ(Read("ntfs.img"), ntfs);
}

TEST_F(BootCommand, WhatHasNoBootRecordIsNotClean) {
    Write("short.img", "less than a sector");
    // The first two are no image at all; the others must be attached to be read.
    for (const char* image : {"missing.img", ".", "short.img", "/dev/zero"}) {
        // Asked for here and not at the top, so that the first two images are checked on every
        // platform. The string_view makes this compare text and not pointers.
        if (image == std::string_view("short.img")) {
            OXEL_NEEDS_STANDIN(IMAGE_AS_DISK);
        }
        const HostRun run = Run({"boot", image, "--json"});
        EXPECT_EQ(run.exitStatus, 2) << image;
        EXPECT_EQ(run.Summary(), "0 | 0 | 1") << image;
    }
}

TEST_F(BootCommand, RefusesAnImageWhereItCannotBeADisk) {
    const std::string disk = MarkedImage(440, SIGNATURE_AND_PARTITION);
    Write("disk.img", disk);
    const HostRun run = Run({"boot", "disk.img", "--clean", "--json"});
    if (HasStandin()) {
        EXPECT_EQ(run.exitStatus, 1);
        return;
    }
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.errorOutput, HasSubstr("an image becomes a disk only on the Linux stand-in"));
    // The refusal goes to the error stream alone; a reader of the JSON output gets no event and no
    // summary.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Read("disk.img"), disk);
}

}  // namespace
}  // namespace oxel::test
