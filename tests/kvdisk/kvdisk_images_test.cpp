// kvdisk new, copy, dcm, convert and xfd as a user runs them: each makes a whole
// image or none, and leaves an existing output alone unless told to replace it.
// convert names every sector that the new image cannot hold as the disk had it
// (status 1 unless --lossy), and a DCM archive that it writes is turned back by
// dcmtoatr into the image it was made from.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "dcmtoatr_encoder.h"
#include "kvrun.h"
#include "run_program.h"
#include "tests/disk/gzipped.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/json.h"
#include "tests/support/korvantree.h"
#include "tests/support/protbuilder.h"

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::SpartaBuilder;
using kvrun::Row;
using kvtest::TempDir;

namespace {

// Builds the disk that most tests here share: GAME.COM with 3000 bytes of a pattern. It is built
// afresh on each call, and the expected images come from further calls, so two calls with the same
// density must give equal bytes.
AdosBuilder adosDisk(AdosBuilder::Density d = AdosBuilder::Density::Single) {
    AdosBuilder b(d);
    b.addFile("GAME", "COM", imgbuild::patternBytes(3000, 1));
    return b;
}

Bytes sdImage() {
    return adosDisk().atr();
}

Bytes ddImage() {
    return adosDisk(AdosBuilder::Density::Double).atr();
}

// The folder holds these names and nothing else (no file left half made).
auto onlyFiles(std::set<std::string> names) {
    // The names are captured by value because the check runs later, when the row's temporary
    // strings are gone. A folder that cannot be opened leaves the found set empty, so it fails the
    // comparison instead of passing unseen.
    return [names](const TempDir& dir) {
        std::set<std::string> found;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") found.insert(n);
            }
            closedir(d);
        }
        EXPECT_EQ(found, names);
    };
}

// A missing file ends this check only, since the assertion returns from the lambda and not from
// the test. The bytes are compared inside EXPECT_TRUE so that a mismatch does not print a whole
// disk image; the size is compared apart to give a first hint.
auto fileHolds(const std::string& name, const std::string& bytes) {
    return [name, bytes](const TempDir& dir) {
        ASSERT_TRUE(kvtest::fileExists(dir.file(name))) << name;
        const std::string got = kvtest::readFile(dir.file(name));
        EXPECT_EQ(got.size(), bytes.size()) << name;
        EXPECT_TRUE(got == bytes) << name << " differs";
    };
}

// Joins several checks into the single one that a row takes. The comma fold runs them from left to
// right, and one that stops at a failed assertion does not keep the next from running.
template <class... Checks>
std::function<void(const TempDir&)> all(Checks... checks) {
    return [=](const TempDir& d) { (checks(d), ...); };
}

// One fixture serves the copy, dcm, xfd and convert tables. Each table is instantiated under its
// own prefix, which keeps apart rows of the same name, such as "an existing output is kept without
// -f".
class KvdiskImages : public testing::TestWithParam<Row> {};

TEST_P(KvdiskImages, Behaves) {
    kvrun::RunRow(GetParam());
}

// Gives a 16-byte ATR header that starts with the given values and is zero after them. At most 16
// values may be passed, because the index is not checked. The cast is needed for values above 127,
// such as 0x96.
std::string header(std::initializer_list<int> first) {
    std::string h(16, '\0');
    std::size_t i = 0;
    for (int b : first) h[i++] = static_cast<char>(b);
    return h;
}

// A row written out in full gives its name, the maker of the input, the arguments, the expected
// output, the expected errors, the status, the input's file name, the files that exist beforehand
// and a final check. In the raw image row the header counts units of 16 bytes: 0x1680 is 5760
// units, or 92160 bytes, which is 720 sectors of 128 bytes.
std::vector<Row> copyRows() {
    return {
        kvrun::Quiet("a single-density disk is copied byte for byte", sdImage, {"copy", "{img}", "{dir}/c.atr"}, {},
                     all(onlyFiles({"d.atr", "c.atr"}), fileHolds("c.atr", kvrun::text(sdImage())))),
        kvrun::Quiet(
            "a double-density copy has short first sectors and its own header", ddImage,
            {"copy", "{img}", "{dir}/c.atr"}, {},
            [](const TempDir& d) {
                const std::string c = kvtest::readFile(d.file("c.atr"));
                // The first three sectors take 128 bytes each and the other 717 take 256, so the
                // file has 16 + 384 + 183552 = 183952 bytes. The assertion also guards the substr
                // calls below, which throw when the file is shorter than the offset asked for.
                ASSERT_EQ(c.size(), 16u + 3 * 128 + 717 * 256);
                // The header is checked against literal values and not against the builder's own.
                // 0x2CE8 is 11496 units of 16 bytes, or 183936 bytes without the header, and
                // 0x0100 is the sector size of 256.
                EXPECT_EQ(tooltest::Hex(c.substr(0, 16)), tooltest::Hex(header({0x96, 0x02, 0xE8, 0x2C, 0x00, 0x01})));
                EXPECT_TRUE(c.substr(16) == kvrun::text(ddImage()).substr(16));
            }),
        {"a raw image becomes an ATR image",
         [] { return adosDisk().xfd(); },
         {"copy", "{img}", "{dir}/c.atr"},
         "",
         "",
         0,
         "d.xfd",
         {},
         fileHolds("c.atr", header({0x96, 0x02, 0x80, 0x16, 0x80, 0x00}) + kvrun::text(adosDisk().xfd()))},
        {"an existing output is kept without -f",
         sdImage,
         {"copy", "{img}", "{dir}/c.atr"},
         "",
         "kvdisk: {dir}/c.atr already exists (-f replaces it)\n",
         1,
         "d.atr",
         {{"c.atr", "keep"}},
         fileHolds("c.atr", "keep")},
        kvrun::Quiet("-y replaces an existing output", sdImage, {"copy", "-y", "{img}", "{dir}/c.atr"},
                     {{"c.atr", "keep"}}, fileHolds("c.atr", kvrun::text(sdImage()))),
        {"an output in a missing folder",
         sdImage,
         {"copy", "{img}", "{dir}/none/c.atr"},
         "",
         "kvdisk: {dir}/none/c.atr: No such file or directory\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
    };
}

INSTANTIATE_TEST_SUITE_P(Copy, KvdiskImages, testing::ValuesIn(copyRows()), kvrun::RowTestName);

// The size that copy --json tells is that of the image it wrote, for every
// sector size (a disk of 512-byte sectors keeps its first three whole).
TEST(KvdiskCopy, TheSizeToldIsThatOfTheImageWritten) {
    for (unsigned bps : {128u, 256u, 512u}) {
        TempDir dir("korvan-kvcopy");
        Bytes image = imgbuild::DiskImage(bps, 720).atr();
        // For this size the builder's image is discarded and replaced by a blank one with a
        // hand-made header, so that the layout under test does not depend on how the builder lays
        // out the first three sectors.
        if (bps == 512) {
            // 720 whole sectors of 512 bytes after the header.
            image.assign(16 + 720 * 512, 0);
            // This gives 23040, or 0x5A00, stored with its low byte first: 0x00 in byte 2 and 0x5A
            // in byte 3. Byte 4 stays zero from the assignment above, so the 0x02 in byte 5 makes
            // a sector size of 0x0200, or 512.
            const unsigned units = 720 * 512 / 16;
            image[0] = 0x96;
            image[1] = 0x02;
            image[2] = units & 0xFF;
            image[3] = units >> 8;
            image[5] = 0x02;
        }
        kvtest::writeBytes(dir.file("d.atr"), image);
        const tooltest::RunResult r = kvrun::kvdisk({"copy", "--json", dir.file("d.atr"), dir.file("c.atr")});
        ASSERT_EQ(r.status, 0) << bps << ": " << r.err;
        std::vector<kvtest::Json> recs;
        std::string error;
        ASSERT_TRUE(kvtest::parseJsonLines(r.out, recs, error)) << error;
        // The record count must be certain before recs[0] is read; a run without a record would
        // otherwise index an empty vector.
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]["sector_size"].number, bps);
        // The expected size is taken from the file on disk, so it includes the 16 header bytes and
        // needs no formula for each sector size.
        EXPECT_EQ(recs[0]["size"].number, static_cast<double>(kvtest::readFile(dir.file("c.atr")).size())) << bps;
    }
}

// Packs an ATR image into a DCM archive with the test's own encoder, so the dcm rows do not rely
// on kvdisk's writer for their input.
std::string dcmOf(const Bytes& atr) {
    return dcmtest::Encode(dcmtest::DiskFromAtr(kvrun::text(atr))).Joined();
}

std::vector<Row> dcmRows() {
    const auto archive = [] { return kvrun::bytes(dcmOf(sdImage())); };
    // The expected image is derived from the decoded disk, the same form that the encoder starts
    // from, and not from the ATR bytes directly. The refused row feeds an ATR image under the name
    // in.dcm: its first byte is 0x96, so the refusal must come from the content and not from the
    // name. The tool's status 2 reaches the user as kvdisk's status 1, after both messages.
    const std::string expected = dcmtest::ExpectedAtr(dcmtest::DiskFromAtr(kvrun::text(sdImage())));
    return {
        {"an archive becomes its image",
         archive,
         {"dcm", "{img}", "{dir}/out.atr"},
         "",
         "",
         0,
         "in.dcm",
         {},
         all(onlyFiles({"in.dcm", "out.atr"}), fileHolds("out.atr", expected))},
        {"what is no archive is not converted and says why",
         sdImage,
         {"dcm", "{img}", "{dir}/out.atr"},
         "",
         "dcmtoatr: {img}: not a DCM archive: it begins with 96, not with F9 or FA\n"
         "kvdisk: {img}: not converted (dcmtoatr ended with status 2)\n",
         1,
         "in.dcm",
         {},
         onlyFiles({"in.dcm"})},
        {"an existing output is kept without -f",
         archive,
         {"dcm", "{img}", "{dir}/out.atr"},
         "",
         "kvdisk: {dir}/out.atr already exists (-f replaces it)\n",
         1,
         "in.dcm",
         {{"out.atr", "keep"}},
         fileHolds("out.atr", "keep")},
        {"-f replaces an existing output",
         archive,
         {"dcm", "-f", "{img}", "{dir}/out.atr"},
         "",
         "",
         0,
         "in.dcm",
         {{"out.atr", "keep"}},
         fileHolds("out.atr", expected)},
    };
}

INSTANTIATE_TEST_SUITE_P(Dcm, KvdiskImages, testing::ValuesIn(dcmRows()), kvrun::RowTestName);

std::vector<Row> xfdRows() {
    // An XFD image is the bare sectors with no header, so this is the whole expected file both for
    // a new output and for one that replaces "keep".
    const std::string sdXfd = kvrun::text(adosDisk().xfd());
    return {
        kvrun::Quiet("a single-density image becomes its sectors, quietly", sdImage, {"xfd", "{img}", "{dir}/x.xfd"},
                     {}, all(onlyFiles({"d.atr", "x.xfd"}), fileHolds("x.xfd", sdXfd))),
        {"an image of 256-byte sectors has no XFD form",
         ddImage,
         {"xfd", "{img}", "{dir}/x.xfd"},
         "",
         "kvdisk: {img}: its sectors have 256 bytes; an XFD image holds sectors of 128 bytes only\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
        {"a file that is no ATR image",
         [] { return kvrun::bytes("nothing like an ATR header"); },
         {"xfd", "{img}", "{dir}/x.xfd"},
         "",
         "kvdisk: {img}: not an ATR image\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
        {"an existing output is kept without -f",
         sdImage,
         {"xfd", "{img}", "{dir}/x.xfd"},
         "",
         "kvdisk: {dir}/x.xfd already exists (-f replaces it)\n",
         1,
         "d.atr",
         {{"x.xfd", "keep"}},
         fileHolds("x.xfd", "keep")},
        kvrun::Quiet("-f replaces an existing output", sdImage, {"xfd", "{img}", "-f", "{dir}/x.xfd"},
                     {{"x.xfd", "keep"}}, all(onlyFiles({"d.atr", "x.xfd"}), fileHolds("x.xfd", sdXfd))),
        // sorvek copies blocks of 256 bytes: a remainder stops it half way.
        {"a conversion that stops half way leaves nothing",
         [] {
             Bytes b = sdImage();
             // The disk's sectors take 92160 bytes, exactly 360 blocks of 256. The extra 100 bytes
             // make a short last block, so the failure comes after much of the output has been
             // copied, and the row can show that the partial file is removed.
             b.resize(b.size() + 100, 0);
             return b;
         },
         {"xfd", "{img}", "{dir}/x.xfd"},
         "",
         "kvdisk: {img}: not converted (sorvek: Error reading {img})\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
    };
}

INSTANTIATE_TEST_SUITE_P(Xfd, KvdiskImages, testing::ValuesIn(xfdRows()), kvrun::RowTestName);

// The disk's ATX image: sector 4 with a CRC error and weak bits, sector 10
// missing, sector 11 twice on its track.
Bytes atxImage() {
    // The damage is laid over the same disk that the expected ATR image is built from, so sectors
    // not touched here must come out equal to those of adosDisk().
    imgbuild::AtxBuilder atx(adosDisk().image());
    atx.setStatus(4, imgbuild::AtxBuilder::stCrc);
    atx.setWeak(4, 64);
    atx.remove(10);
    // The second copy is filled with 0x11 to tell it from the disk's own sector 11. If a
    // conversion picked this copy, the output would differ from atxAsAtr().
    atx.addCopy(11, Bytes(128, 0x11));
    return atx.build();
}

// What an ATR image of the ATX image holds: sector 10 zeros, the others as the disk.
std::string atxAsAtr() {
    AdosBuilder b = adosDisk();
    // Only sector 10 needs a change. Sector 4 keeps its bytes, since its error and weak bits have
    // no place in an ATR image, and sector 11 keeps the disk's own copy. The change is made
    // through image() before atr() is called, so the result includes it.
    std::fill(b.image().sector(10), b.image().sector(10) + 128, 0);
    return kvrun::text(b.atr());
}

// The messages come in ascending sector order, and sector 4 has both of its faults joined on one
// line. The refused, lossy and dry runs all expect this same text: --lossy changes whether the
// image is written, not what is reported.
const std::string atxLosses =
    "kvdisk: {img}: sector 4 (weak bits, CRC error) is carried over as the bytes that the image holds, a sector "
    "that reads\n"
    "kvdisk: {img}: sector 10 (missing) is carried over as zeros\n"
    "kvdisk: {img}: sector 11 (2 copies) is carried over as the copy a drive reads first\n";

std::string dcmtoatrPath() {
    return kvtest::korvanTree() + "/UTILS/dcmtoatr";
}

// The archive at dir/name turned back by dcmtoatr; "" when it fails.
std::string throughDcmtoatr(const TempDir& dir, const std::string& name) {
    // The result is put beside the archive, so a check of the folder's exact contents has to run
    // before this call.
    const std::string back = dir.file(name + ".back.atr");
    // The path is passed twice: once as the program to run and once as its own first argument,
    // argv[0].
    const tooltest::RunResult r = tooltest::RunProgram(dcmtoatrPath(), {dcmtoatrPath(), "-q", dir.file(name), back});
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The empty
    // string returned on failure then fails the caller's comparison as well, since no real image
    // is empty.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? kvtest::readFile(back) : "";
}

// The output's extension chooses the format, in any letter case, as out.XFD and out.DCM show. In
// the last row the output is written as {dir}/./d.atr, so comparing the two paths as text would
// not reveal that they are one file, and -f must not override that refusal.
std::vector<Row> convertRows() {
    const std::string sd = kvrun::text(sdImage());
    return {
        {"an ATX image is not written as an ATR image that cannot hold its sectors, each named",
         atxImage,
         {"convert", "{img}", "{dir}/out.atr"},
         "",
         atxLosses +
             "kvdisk: {dir}/out.atr: not written: 3 sectors of {img} cannot be carried over exactly (--lossy writes "
             "it all the same)\n",
         1,
         "d.atx",
         {},
         onlyFiles({"d.atx"})},
        {"--lossy writes it all the same",
         atxImage,
         {"convert", "--lossy", "{img}", "{dir}/out.atr"},
         "",
         atxLosses,
         0,
         "d.atx",
         {},
         fileHolds("out.atr", atxAsAtr())},
        {"a dry run names the same sectors and writes nothing",
         atxImage,
         {"convert", "-n", "--lossy", "{img}", "{dir}/out.atr"},
         "would write {dir}/out.atr (ATR, 720 sectors of 128 bytes)\n",
         atxLosses,
         0,
         "d.atx",
         {},
         onlyFiles({"d.atx"})},
        {"a PRO image's bad sector is named",
         [] {
             imgbuild::ProBuilder pro(adosDisk().image());
             // Only the status of sector 30 is changed and its data stays whole. The XFD image
             // must therefore equal that of the undamaged disk, and the message is the one trace
             // of the error.
             pro.setStatus(30, imgbuild::ProBuilder::crcError);
             return pro.build();
         },
         {"convert", "--lossy", "{img}", "{dir}/out.xfd"},
         "",
         "kvdisk: {img}: sector 30 (CRC error) is carried over as the bytes that the image holds, a sector that "
         "reads\n",
         0,
         "d.pro",
         {},
         fileHolds("out.xfd", kvrun::text(adosDisk().xfd()))},
        kvrun::Quiet("an ATR image becomes an XFD image", [] { return adosDisk().atr(); },
                     {"convert", "{img}", "{dir}/out.XFD"}, {}, fileHolds("out.XFD", kvrun::text(adosDisk().xfd()))),
        kvrun::Quiet("a compressed image becomes its ATR image", [] { return gzipped(adosDisk().atr()); },
                     {"convert", "{img}", "{dir}/out.atr"}, {}, fileHolds("out.atr", sd)),
        kvrun::Quiet("a DCM archive becomes the image dcmtoatr makes of it",
                     [] { return kvrun::bytes(dcmtest::Encode(dcmtest::DiskFromAtr(kvrun::text(adosDisk().atr()))).Joined()); },
                     {"convert", "{img}", "{dir}/out.atr"}, {}, fileHolds("out.atr", sd)),
        kvrun::Quiet("an ATR image becomes an archive that dcmtoatr turns back into it",
                     [] { return adosDisk(AdosBuilder::Density::Double).atr(); },
                     {"convert", "{img}", "{dir}/out.DCM"}, {},
                     [](const TempDir& dir) {
                         // A double-density disk is used so that the archive has to carry both the
                         // 128-byte first sectors and the 256-byte ones. The expected image is
                         // built again from scratch.
                         EXPECT_TRUE(throughDcmtoatr(dir, "out.DCM") ==
                                     kvrun::text(adosDisk(AdosBuilder::Density::Double).atr()));
                     }),
        {"an XFD image holds 128-byte sectors only",
         [] { return adosDisk(AdosBuilder::Density::Double).atr(); },
         {"convert", "{img}", "{dir}/out.xfd"},
         "",
         "kvdisk: {dir}/out.xfd: not written: a disk of 256-byte sectors: XFD images hold sectors of 128 bytes\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
        {"a DCM archive holds no 512-byte sectors",
         [] { return AdosBuilder(512, 720).atr(); },
         {"convert", "{img}", "{dir}/out.dcm"},
         "",
         "kvdisk: {dir}/out.dcm: not written: a disk of 512-byte sectors: DCM archives hold sectors of 128 or 256 "
         "bytes\n",
         1,
         "d.atr",
         {},
         onlyFiles({"d.atr"})},
        {"an existing output is kept without -f",
         [] { return adosDisk().atr(); },
         {"convert", "{img}", "{dir}/out.atr"},
         "",
         "kvdisk: {dir}/out.atr already exists (-f replaces it)\n",
         1,
         "d.atr",
         {{"out.atr", "keep"}},
         fileHolds("out.atr", "keep")},
        {"the image is never its own output",
         [] { return adosDisk().atr(); },
         {"convert", "-f", "{img}", "{dir}/./d.atr"},
         "",
         "kvdisk: {dir}/./d.atr is the image converted; it is not overwritten\n",
         1,
         "d.atr",
         {},
         fileHolds("d.atr", sd)},
    };
}

INSTANTIATE_TEST_SUITE_P(Convert, KvdiskImages, testing::ValuesIn(convertRows()), kvrun::RowTestName);

// Each template and each real ATR image, through an archive and dcmtoatr, comes
// back byte for byte, unless no archive can hold it as it is: then kvdisk says
// why, or what comes back differs as named here.
TEST(KvdiskConvertDcm, EveryTemplateAndRealImageComesBack) {
    std::vector<std::string> images;
    for (const std::string& name : kvtest::namesIn(kvtest::korvanTree() + "/TEMPLATE")) {
        // The length test comes first because size() - 4 would wrap around for a shorter name and
        // make substr throw. A file called just .ATR is left out too.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ATR") {
            images.push_back(kvtest::korvanTree() + "/TEMPLATE/" + name);
        }
    }
    // Without this, an empty or misplaced template folder would let the loop run over nothing.
    ASSERT_FALSE(images.empty());
    // The shared images are optional. Where they are absent, the templates alone must still reach
    // the minimum of exact round trips asked for at the end.
    if (kvtest::haveSharedFixtures()) {
        for (const std::string& name : kvtest::namesIn(kvtest::sharedFixturesDir())) {
            std::string lower = name;
            // The shared images' names mix letter cases, so the extension is compared in lower
            // case. The cast to unsigned char is needed because tolower is undefined for negative
            // values other than EOF. The list keeps the name as it was.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".atr") {
                images.push_back(kvtest::sharedFixture(name));
            }
        }
    }
    // What the others are, and why they cannot come back byte for byte.
    const std::pair<const char*, const char*> refused[] = {
        // More sectors than an archive holds.
        {"SPARTAHD.ATR", "a disk of 65535 sectors: DCM archives hold 1 to 9999 sectors"},
        {"epi_512.atr", "a disk of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes"},
        {"SDX720.ATR", "a disk of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes"},
    };
    const char* const differing[] = {
        "noheader.atr",          // a raw image: the archive gives it back with an ATR header
        "boot_4sect.atr",        // holds 4 of its 720 sectors: the others come back as zeros
        "basic_bad_header.atr",  // its header's stray size byte comes back right
        "FA_with_Docs.ATR",      // its first sectors in 256-byte slots come back in the usual layout
    };
    int exact = 0;
    for (const std::string& path : images) {
        const std::string name = path.substr(path.rfind('/') + 1);
        // Adds the image's name to each failure reported in this pass, including those inside
        // throughDcmtoatr.
        SCOPED_TRACE(name);
        TempDir dir;
        // --lossy lets images with losses through to the comparison below. It does not lift the
        // refusals: a disk that the format cannot describe still ends with status 1.
        const tooltest::RunResult r = kvrun::kvdisk({"convert", "--lossy", path, dir.file("out.dcm")});
        const char* reason = nullptr;
        for (const auto& [file, why] : refused) {
            if (name == file) reason = why;
        }
        if (reason != nullptr) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "kvdisk: " + dir.file("out.dcm") + ": not written: " + reason + "\n");
            continue;
        }
        // This stops the whole test at the first image that unexpectedly fails, since there would
        // be no archive to turn back.
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string back = throughDcmtoatr(dir, "out.dcm");
        const bool differs = std::find(std::begin(differing), std::end(differing), name) != std::end(differing);
        if (differs) {
            // The sectors come back all the same: converted to ATR directly, the
            // image is what the archive gives back.
            ASSERT_EQ(kvrun::kvdisk({"convert", "--lossy", path, dir.file("direct.atr")}).status, 0);
            EXPECT_TRUE(back == kvtest::readFile(dir.file("direct.atr")));
            // Keeps the list of differing images honest: a listed image that comes back exactly
            // fails here and has to be taken off the list.
            EXPECT_FALSE(back == kvtest::readFile(path));
            continue;
        }
        // Because --lossy gives status 0 even with losses, the empty error text is what shows that
        // no sector was named as lost.
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(back == kvtest::readFile(path));
        ++exact;
    }
    // Guards against a run where nearly every image lands in one of the two exception lists and so
    // proves little about exact round trips.
    EXPECT_GE(exact, 5);
}

// kvdisk new finds its templates beside itself: each row runs a copy of kvdisk
// in a program directory of its own.
TEST(KvdiskNew, TemplatesOfTheProgramDirectory) {
    // Each case runs against the same program directory but has a work folder of its own, so an
    // output left by one case cannot affect the next.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // {out}: the output's path
        std::string existing;           // bytes of {out} before, "" for none
        std::string err;                // {tree}: the program directory
        int status;
        bool madeFromTemplate;
    } cases[] = {
        {"a format's template is copied whole", {"new", "dos2-sd", "{out}"}, "", "", 0, true},
        {"a template is found in any letter case", {"new", "sparta-sd", "{out}"}, "", "", 0, true},
        {"a format without its template",
         {"new", "dos25-ed", "{out}"},
         "",
         "kvdisk: no template DOS25ED.ATR in {tree}TEMPLATE\n",
         1,
         false},
        {"an unknown format is a usage error",
         {"new", "dos3", "{out}"},
         "",
         "kvdisk: new: no format dos3 (dos2-sd, dos2-dd, dos25-ed, mydos-sd, mydos-dd, mydos-hd, sparta-sd, "
         "sparta-dd, sparta-hd, sdx-720, sdx-512)\n",
         2,
         false},
        {"an existing output is kept without -f",
         {"new", "dos2-sd", "{out}"},
         "keep",
         "kvdisk: {out} already exists (-f replaces it)\n",
         1,
         false},
        {"-f replaces an existing output", {"new", "-f", "dos2-sd", "{out}"}, "keep", "", 0, true},
    };
    // The two templates have different contents, so copying the wrong one is noticed. One is
    // stored in upper case and the other in lower case to exercise the search by name, and
    // DOS25ED.ATR is left out on purpose for the row that misses it.
    const Bytes sd = AdosBuilder(AdosBuilder::Density::Single).atr();
    const Bytes sparta = SpartaBuilder(128, 720, "BLANK").build().atr();
    kvrun::ProgramDir tree;
    tree.addTemplate("DOS2SD.ATR", sd);
    tree.addTemplate("spartasd.atr", sparta);
    for (const Case& c : cases) {
        TempDir work("korvan-kvdisk");
        const std::string out = work.file("out.atr");
        if (!c.existing.empty()) kvtest::writeFile(out, c.existing);
        std::vector<std::string> args;
        // Only an argument that is exactly {out} is replaced; the error texts below have their
        // placeholders replaced anywhere.
        for (std::string a : c.args) args.push_back(a == "{out}" ? out : a);
        const tooltest::RunResult r = tree.run(args);
        std::string err = c.err;
        // Replaces each occurrence until none is left; 5 is the length of "{out}", and 6 below
        // that of "{tree}". This ends because the inserted paths do not contain the placeholder
        // themselves. The tree's path gets a slash here, which is why the expected text reads
        // {tree}TEMPLATE.
        for (std::size_t at; (at = err.find("{out}")) != std::string::npos;) err.replace(at, 5, out);
        for (std::size_t at; (at = err.find("{tree}")) != std::string::npos;) err.replace(at, 6, tree.path() + "/");
        EXPECT_EQ(r.err, err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.madeFromTemplate) {
            // The format is the last argument but one, because the output's path comes last. With
            // -f the arguments are new, -f, dos2-sd and the path, so index 4 - 2 still gives
            // dos2-sd.
            EXPECT_TRUE(kvtest::readBytes(out) == (c.args[c.args.size() - 2] == "sparta-sd" ? sparta : sd)) << c.what;
        } else if (!c.existing.empty()) {
            EXPECT_EQ(kvtest::readFile(out), c.existing) << c.what;
        } else {
            EXPECT_FALSE(kvtest::fileExists(out)) << c.what;
        }
    }
}

// The MyDOS hard disk of 65535 sectors of 256 bytes is made by kvdisk itself:
// no template holds it. It is a MyDOS disk with every usable sector free, and
// an existing output is kept without -f as for the others.
TEST(KvdiskNew, AMyDosHardDiskIsMadeWithoutATemplate) {
    // No template is added to this directory, so a disk that appears can only have been made by
    // the program itself.
    kvrun::ProgramDir tree;
    TempDir work("korvan-kvdisk");
    const std::string out = work.file("hd.atr");
    tooltest::RunResult r = tree.run({"new", "mydos-hd", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Three sectors of 128 bytes and 65532 of 256 make up the 65535 sectors, 16776592 bytes with
    // the header.
    EXPECT_EQ(kvtest::readBytes(out).size(), 16u + 3 * 128 + 65532u * 256);
    r = tree.run({"info", "--json", out});
    // The text is searched for as it stands, so the order of the fields and the lack of spaces
    // matter as well as the values. The free count is 44 below the total number of sectors.
    EXPECT_NE(r.out.find("\"sectors\":65535,\"held_sectors\":null,\"sector_size\":256,\"dos\":\"MyDOS\","
                         "\"free_sectors\":65491"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(tree.run({"check", out}).status, 0);
    // Four bytes take the place of the whole image, so the refusal shows as unchanged content and
    // the later -f run shows as the full size coming back.
    kvtest::writeFile(out, "keep");
    r = tree.run({"new", "mydos-hd", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvdisk: " + out + " already exists (-f replaces it)\n");
    EXPECT_EQ(kvtest::readFile(out), "keep");
    EXPECT_EQ(tree.run({"new", "-f", "mydos-hd", out}).status, 0);
    EXPECT_EQ(kvtest::readBytes(out).size(), 16u + 3 * 128 + 65532u * 256);
}

TEST(KvdiskDcm, WithoutTheDcmToolNothingIsMade) {
    kvrun::ProgramDir tree;
    TempDir work("korvan-kvdisk");
    // The archive is a valid one, so the missing tool is the only reason left for the command to
    // fail.
    kvtest::writeFile(work.file("in.dcm"), dcmOf(sdImage()));
    const tooltest::RunResult r = tree.run({"dcm", work.file("in.dcm"), work.file("out.atr")});
    EXPECT_EQ(r.err, "kvdisk: " + tree.path() + "/UTILS/dcmtoatr cannot be started: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(kvtest::fileExists(work.file("out.atr")));
}

}  // namespace

namespace {

// What stands at an output's name and must stay as it is: a FIFO, a socket and
// (where the system lets the test make one) a character device.
struct Special {
    const char* what;
    // Makes the file at the given path and returns false when the system refuses, in which case
    // the test passes over this kind. The type below is compared with the file type bits after
    // each command.
    std::function<bool(const std::string&)> make;
    mode_t type;
};

bool makeSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the terminating zero needs a byte. This
    // check is what keeps the strcpy below within the array.
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return false;
    }
    std::strcpy(addr.sun_path, path.c_str());
    // It is bind that creates the name in the file system. The name stays after the descriptor is
    // closed, so the socket is still there as a target when the commands run.
    bool made = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return made;
}

// Every command that replaces a file refuses a target that is no regular file,
// even with -f, and leaves it as it was: as root, "kvdisk new dos2-sd
// /dev/null -f" must not replace the machine's /dev/null.
TEST(KvdiskOutputs, ANonRegularTargetIsNeverReplaced) {
    // The device numbers 1 and 3 are those of /dev/null on Linux. Making a device node usually
    // needs root, so an ordinary run tends to pass over that entry.
    const Special specials[] = {
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, S_IFIFO},
        {"a socket", makeSocket, S_IFSOCK},
        {"a character device", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         S_IFCHR},
    };
    kvrun::ProgramDir tree;
    tree.addTemplate("DOS2SD.ATR", sdImage());
    for (const Special& s : specials) {
        TempDir work("korvan-kvout");
        kvtest::writeBytes(work.file("d.atr"), sdImage());
        // The target bears the name of the file on the disk because get chooses its output's name
        // from the disk. With -C set to the work folder, it arrives at the same path that the
        // other commands are given outright.
        const std::string target = work.file("GAME.COM");
        if (!s.make(target)) {
            // A printed note and continue are used because GTEST_SKIP would leave the whole test
            // and drop the kinds that can be made.
            std::printf("skipped %s: the system does not let the test make one\n", s.what);
            continue;
        }
        const std::vector<std::vector<std::string>> commands = {
            {"new", "dos2-sd", target, "-f"},
            {"copy", work.file("d.atr"), target, "-f"},
            {"convert", work.file("d.atr"), target, "-f"},
            {"xfd", work.file("d.atr"), target, "-f"},
            {"get", work.file("d.atr"), "GAME.COM", "-C", work.path(), "-f"},
        };
        for (const std::vector<std::string>& args : commands) {
            // The refusal has to come before the target is opened: opening a FIFO for writing
            // normally blocks until something reads it, so a late check would hang here instead of
            // failing.
            const tooltest::RunResult r = tree.run(args);
            EXPECT_EQ(r.status, 1) << s.what << ": " << args[0];
            EXPECT_EQ(r.err, "kvdisk: " + target + " is not a regular file\n") << s.what << ": " << args[0];
            struct stat st;
            // lstat looks at the name itself and does not follow links, so a symbolic link put in
            // the target's place would also show as a changed type. The target is shared by all
            // the commands of this pass, so it is examined after each one to tell which of them
            // replaced it.
            ASSERT_EQ(lstat(target.c_str(), &st), 0) << s.what << ": " << args[0];
            EXPECT_EQ(st.st_mode & S_IFMT, s.type) << s.what << ": " << args[0] << " replaced it";
        }
    }
}

}  // namespace
