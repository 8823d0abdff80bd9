// The real DOSes as witnesses of every format Korvan writes that one of them
// reads, in both directions, as tables of DOS x format x file:
// - the DOS copies out every file that kvdisk put onto a new disk;
// - after a write sequence of the model's (copy-ins, overwrites, deletes, some of
//   them failing), the DOS copies out every file the model says is there;
// - the DOS copies out a file that kvdisk put into a SpartaDOS or MyDOS
//   subdirectory, through its path, and Korvan one that the DOS wrote there;
// - DOS 2.5 copies out a file that kvdisk put past sector 719 of enhanced
//   density, and Korvan one that DOS 2.5 wrote there;
// - the DOS writes a file onto a new disk, and onto one that Korvan wrote and
//   deleted from: Korvan lists every file, copies each out with its bytes and
//   checks the disk clean;
// - Korvan deletes, overwrites and puts files on a disk the DOS wrote, and the
//   DOS copies out every file left;
// - the DOS copies out a file that kvdisk deleted and gave back, and the
//   files of a disk whose counts kvdisk fix mended.
// A failure names the DOS, the image (kept in the build tree's witness/ folder),
// the file and what the DOS printed.
//
// A format, a DOS or a file size is one more row of these tables; a writer of
// its own (a new command, a new kind of volume) makes its image and calls
// DosCopiesOut, and for the reverse DosCopiesIn and KorvanReads.
#include "tests/witness/witness.h"

#include "tests/model/sequence.h"
#include "tests/model/subjects.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using witness::AtariFile;
using witness::Bytes;
using witness::Dos;
using witness::KeptDir;

// A format of kvdisk new and a DOS that reads and writes it.
struct Pair {
    const Dos* dos;
    const char* format;    // of kvdisk new
    const char* templ;     // the template it copies
    const char* testName;  // as a test name
};

const std::vector<Pair>& pairs() {
    using witness::bwdos;
    using witness::dos25;
    using witness::mydos;
    // DOS 2.5 reads no double density, BW-DOS no DOS 2 disk, neither DOS 2 nor
    // MyDOS a SpartaDOS disk.
    static const std::vector<Pair> all = {
        {&dos25, "dos2-sd", "DOS2SD.ATR", "Dos25_Dos2Sd"},
        {&dos25, "dos25-ed", "DOS25ED.ATR", "Dos25_Dos25Ed"},
        {&mydos, "dos2-sd", "DOS2SD.ATR", "MyDos_Dos2Sd"},
        {&mydos, "dos2-dd", "DOS2DD.ATR", "MyDos_Dos2Dd"},
        {&mydos, "dos25-ed", "DOS25ED.ATR", "MyDos_Dos25Ed"},
        {&mydos, "mydos-sd", "MYDOSSD.ATR", "MyDos_MyDosSd"},
        {&mydos, "mydos-dd", "MYDOSDD.ATR", "MyDos_MyDosDd"},
        {&mydos, "mydos-hd", "MYDOSHD.ATR", "MyDos_MyDosHd"},
        {&bwdos, "sparta-sd", "SPARTASD.ATR", "BwDos_SpartaSd"},
        {&bwdos, "sparta-dd", "SPARTADD.ATR", "BwDos_SpartaDd"},
        {&bwdos, "sparta-hd", "SPARTAHD.ATR", "BwDos_SpartaHd"},
    };
    return all;
}

// The sizes of the files of every pair: empty, one byte, the data of one DOS 2.x
// sector of single density (125) and of double density (253) and one byte more,
// a few sectors, and enough for three SpartaDOS sector maps on single density.
const std::vector<std::size_t> sizes = {0, 1, 125, 253, 254, 2000, 20000};

// One file of one pair.
struct FileRow {
    Pair pair;
    std::size_t size;
};

std::vector<FileRow> rowsOf(const std::vector<std::size_t>& of) {
    std::vector<FileRow> rows;
    for (const Pair& p : pairs()) {
        for (std::size_t n : of) {
            if (n > 0 || p.dos->copiesEmptyFiles) rows.push_back({p, n});
        }
    }
    return rows;
}

std::string rowName(const testing::TestParamInfo<FileRow>& i) {
    return std::string(i.param.pair.testName) + "_" + std::to_string(i.param.size) + "Bytes";
}

void PrintTo(const FileRow& r, std::ostream* os) {
    *os << r.pair.dos->name << " on kvdisk new " << r.pair.format << ", " << r.size << " bytes";
}

void PrintTo(const Pair& p, std::ostream* os) {
    *os << p.dos->name << " on kvdisk new " << p.format;
}

std::string nameOf(char first, std::size_t size) {
    return first + std::to_string(size) + ".DAT";
}

// kvdisk with these arguments goes through (status 0); otherwise the failure
// gives its command line and what it said.
testing::AssertionResult Kvdisk(const std::vector<std::string>& args) {
    const tooltest::RunResult r = witness::kvdisk(args);
    if (r.status == 0) return testing::AssertionSuccess();
    std::string line = "kvdisk";
    for (const std::string& a : args) line += " " + a;
    return testing::AssertionFailure() << line << ": status " << r.status << ": " << r.err;
}

// The PC file of that Atari name and size, in the folder.
AtariFile pcFile(const KeptDir& dir, const std::string& name, std::size_t size) {
    AtariFile f{name, imgbuild::patternBytes(size, static_cast<unsigned>(size % 97))};
    kvtest::writeBytes(dir.file(name), f.bytes);
    return f;
}

// A new disk of the format, with a file of each size of `of` put in by kvdisk;
// the files, named first + size (F125.DAT), are in dir too.
std::vector<AtariFile> newDiskWithFiles(const KeptDir& dir, const char* format, const std::string& image, char first,
                                        const std::vector<std::size_t>& of) {
    std::vector<AtariFile> files;
    std::vector<std::string> put{"put", image};
    for (std::size_t n : of) {
        files.push_back(pcFile(dir, nameOf(first, n), n));
        put.push_back(dir.file(files.back().name));
    }
    EXPECT_TRUE(Kvdisk({"new", format, image}));
    EXPECT_TRUE(Kvdisk(put));
    return files;
}

// The write sequences' disk of that kind and file; null when they have none.
const model::Subject* subjectOf(model::Subject::Kind kind, const char* file) {
    for (const model::Subject& s : model::Subjects()) {
        if (s.kind == kind && std::strcmp(s.file, file) == 0) return &s;
    }
    return nullptr;
}

void writeAtr(const TMemoryDevice& dev, const std::string& path) {
    imgbuild::DiskImage img(dev.BytesPerSector(), dev.SectorCount());
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        const auto s = static_cast<ushort>(n);
        std::memcpy(img.sector(n), dev.Sector(s), dev.BytesPerSector());
    }
    kvtest::writeBytes(path, img.atr());
}

// ---- The DOS reads what Korvan wrote -------------------------------------------------

class DosReadsKorvansDisk : public testing::TestWithParam<FileRow> {};

TEST_P(DosReadsKorvansDisk, TheDosCopiesOutWhatKvdiskPut) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const FileRow& row = GetParam();
    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    std::vector<std::size_t> of = sizes;
    if (std::find(of.begin(), of.end(), row.size) == of.end()) of.push_back(row.size);
    const std::vector<AtariFile> files = newDiskWithFiles(dir, row.pair.format, image, 'F', of);
    const AtariFile& f =
        *std::find_if(files.begin(), files.end(), [&](const AtariFile& a) { return a.name == nameOf('F', row.size); });
    EXPECT_TRUE(witness::DosCopiesOut(*row.pair.dos, image, f.name, f.bytes, dir.file("h1")));
}

// And a file past sector 719 of DOS 2.5's enhanced density, which Korvan gives
// sectors of the second VTOC and the flags 0x03 that hide it from DOS 2.0.
std::vector<FileRow> dos25HighRows(const std::vector<FileRow>& rows) {
    std::vector<FileRow> all = rows;
    for (const Pair& p : pairs()) {
        if (p.dos == &witness::dos25 && std::strcmp(p.format, "dos25-ed") == 0) all.push_back({p, 100000});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsKorvansDisk, testing::ValuesIn(dos25HighRows(rowsOf(sizes))), rowName);

// The model's write sequence, a fixed seed and 30 steps, on the format's template;
// the templates have no subdirectories, so every file is in the main directory.
// KORVAN_WITNESS_SEED and KORVAN_WITNESS_STEPS run another sequence, or a longer one.
class DosReadsAfterWriteSequence : public testing::TestWithParam<Pair> {};

TEST_P(DosReadsAfterWriteSequence, TheDosCopiesOutEveryFileTheModelHas) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const Pair& pair = GetParam();
    const model::Subject* subject = subjectOf(model::Subject::Kind::Template, pair.templ);
    ASSERT_NE(subject, nullptr) << "the write sequences have no template " << pair.templ;
    std::string missing;
    std::unique_ptr<TMemoryDevice> device = model::LoadSubject(*subject, &missing);
    ASSERT_NE(device, nullptr) << missing;
    const std::uint64_t seed = model::FromEnvironment("KORVAN_WITNESS_SEED", 1);
    const auto steps = static_cast<unsigned>(model::FromEnvironment("KORVAN_WITNESS_STEPS", 30));
    const model::SequenceEnd end = model::RunSequence(*subject, std::move(device), seed, steps);
    ASSERT_TRUE(end.completed) << "the write sequence did not keep the disk as the model has it";
    ASSERT_EQ(end.model.dirs().size(), 1u) << "a template with subdirectories";

    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    writeAtr(*end.device, image);
    std::string history;
    for (const std::string& s : end.steps) history += "  " + s + "\n";
    unsigned read = 0;
    for (const auto& [name, file] : end.model.dirs()[0].files) {
        if (file.bytes.empty() && !pair.dos->copiesEmptyFiles) continue;
        EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, name, file.bytes, dir.file("h1")))
            << "after " << subject->name << ", seed " << seed << ", " << steps << " steps:\n"
            << history;
        ++read;
    }
    EXPECT_GT(read, 0u) << "the sequence left no file to read:\n" << history;
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsAfterWriteSequence, testing::ValuesIn(pairs()),
                         [](const testing::TestParamInfo<Pair>& i) { return std::string(i.param.testName); });

// A volume with subdirectories and the DOS that reads it: SpartaDOS volumes, a
// real one that BW-DOS wrote and our own of the test-image builder, and MyDOS
// disks, a real one and our own of 720, 1040 and 1440 sectors (16-bit links on
// the larger two).
struct Volume {
    const Dos* dos;
    const char* testName;
    const char* realFile;  // in the real fixtures; null for one of our own
    const char* ownKind;   // which of the write sequences' volumes of our own
    const char* dir;       // a subdirectory of the main one
};

const std::vector<Volume> volumes = {
    {&witness::bwdos, "RealBwDos4096", "bwdos_4096.atr", nullptr, "DOS"},
    {&witness::bwdos, "OwnSd", nullptr, "128x720", "GAMES"},
    {&witness::bwdos, "OwnDd", nullptr, "256x1440", "GAMES"},
    {&witness::mydos, "RealMyDosDirs", "mydos_dirs.atr", nullptr, "DIR1"},
    {&witness::mydos, "OwnMyDosSd", nullptr, "mydos-128x720", "GAMES"},
    {&witness::mydos, "OwnMyDosEd", nullptr, "mydos-128x1040", "GAMES"},
    {&witness::mydos, "OwnMyDosDd", nullptr, "mydos-256x1440", "GAMES"},
};

struct SubdirRow {
    Volume volume;
    std::size_t size;
};

void PrintTo(const SubdirRow& r, std::ostream* os) {
    *os << r.volume.testName << ", " << r.size << " bytes in " << r.volume.dir;
}

std::vector<SubdirRow> subdirRows() {
    std::vector<SubdirRow> rows;
    for (const Volume& v : volumes) {
        for (std::size_t n : sizes) {
            if (n > 0 || v.dos->copiesEmptyFiles) rows.push_back({v, n});
        }
    }
    return rows;
}

// The volume of the row as an image file; false (with a failure) when the
// write sequences have no such volume of our own.
testing::AssertionResult MakeVolume(const Volume& v, const std::string& image) {
    if (v.realFile != nullptr) {
        kvtest::writeBytes(image, kvtest::readBytes(kvtest::sharedFixture(v.realFile)));
        return testing::AssertionSuccess();
    }
    const model::Subject* own = subjectOf(model::Subject::Kind::Own, v.ownKind);
    if (own == nullptr) return testing::AssertionFailure() << "the write sequences have no volume " << v.ownKind;
    std::string missing;
    writeAtr(*model::LoadSubject(*own, &missing), image);
    return testing::AssertionSuccess();
}

std::string subdirRowName(const testing::TestParamInfo<SubdirRow>& i) {
    return std::string(i.param.volume.testName) + "_" + std::to_string(i.param.size) + "Bytes";
}

// Short names: the DOS's command line holds both paths of its copy.
std::string subdirFileName(std::size_t size) {
    return "S" + std::to_string(size);
}

class DosReadsSubdirectory : public testing::TestWithParam<SubdirRow> {};

TEST_P(DosReadsSubdirectory, TheDosCopiesOutWhatKvdiskPutThroughItsPath) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const SubdirRow& row = GetParam();
    if (row.volume.realFile != nullptr) KORVAN_SKIP_WITHOUT_FIXTURES();
    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    ASSERT_TRUE(MakeVolume(row.volume, image));
    const std::string name = subdirFileName(row.size);
    const AtariFile f = pcFile(dir, name, row.size);
    ASSERT_TRUE(Kvdisk({"put", image, dir.file(name), "-d", row.volume.dir}));
    EXPECT_TRUE(witness::DosCopiesOut(*row.volume.dos, image, std::string(row.volume.dir) + ">" + name, f.bytes,
                                      dir.file("h1")));
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsSubdirectory, testing::ValuesIn(subdirRows()), subdirRowName);

// ---- Korvan reads what the DOS wrote -------------------------------------------------

class KorvanReadsDosDisk : public testing::TestWithParam<FileRow> {};

TEST_P(KorvanReadsDosDisk, TheDosWritesOntoANewDisk) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const FileRow& row = GetParam();
    KeptDir dir;
    const std::string blank = dir.file("new.atr");
    ASSERT_TRUE(Kvdisk({"new", row.pair.format, blank}));
    const AtariFile f = pcFile(dir, nameOf('D', row.size), row.size);
    const std::string image = dir.file("d2.atr");
    ASSERT_TRUE(witness::DosCopiesIn(*row.pair.dos, blank, dir.file(f.name), image, f.name));
    EXPECT_TRUE(witness::KorvanReads(image, {f}, dir.file("back")))
        << "after " << row.pair.dos->name << " wrote " << f.name << " onto kvdisk new " << row.pair.format;
}

// And past sector 719 of DOS 2.5's enhanced density, where its second VTOC
// keeps the sectors and the entry's flags say so.
std::vector<FileRow> dosWriteRows() {
    return dos25HighRows(rowsOf(sizes));
}

INSTANTIATE_TEST_SUITE_P(Witness, KorvanReadsDosDisk, testing::ValuesIn(dosWriteRows()), rowName);

// Korvan's files, two of them deleted again so that the DOS finds the holes
// they leave; the DOS's file must take none of the sectors of the others.
class KorvanReadsDosWritesOntoKorvansDisk : public testing::TestWithParam<FileRow> {};

TEST_P(KorvanReadsDosWritesOntoKorvansDisk, KorvansFilesAndTheDossAreRead) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const FileRow& row = GetParam();
    KeptDir dir;
    const std::string korvans = dir.file("korvan.atr");
    std::vector<AtariFile> files = newDiskWithFiles(dir, row.pair.format, korvans, 'K', sizes);
    const std::vector<std::string> deleted = {nameOf('K', 254), nameOf('K', 2000)};
    ASSERT_TRUE(Kvdisk({"rm", korvans, deleted[0], deleted[1]}));
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const AtariFile& f) {
                                   return std::find(deleted.begin(), deleted.end(), f.name) != deleted.end();
                               }),
                files.end());
    files.push_back(pcFile(dir, nameOf('D', row.size), row.size));
    const std::string image = dir.file("d2.atr");
    ASSERT_TRUE(witness::DosCopiesIn(*row.pair.dos, korvans, dir.file(files.back().name), image, files.back().name));
    EXPECT_TRUE(witness::KorvanReads(image, files, dir.file("back")))
        << "after " << row.pair.dos->name << " wrote " << files.back().name << " onto " << korvans;
}

INSTANTIATE_TEST_SUITE_P(Witness, KorvanReadsDosWritesOntoKorvansDisk, testing::ValuesIn(dosWriteRows()), rowName);

// The reverse: the DOS writes into the subdirectory, and Korvan reads it there.
class KorvanReadsDosSubdirectory : public testing::TestWithParam<SubdirRow> {};

TEST_P(KorvanReadsDosSubdirectory, TheDosWritesThroughThePath) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const SubdirRow& row = GetParam();
    if (row.volume.realFile != nullptr) KORVAN_SKIP_WITHOUT_FIXTURES();
    KeptDir dir;
    const std::string volume = dir.file("volume.atr");
    ASSERT_TRUE(MakeVolume(row.volume, volume));
    const std::string name = subdirFileName(row.size);
    AtariFile f = pcFile(dir, name, row.size);
    const std::string image = dir.file("d2.atr");
    ASSERT_TRUE(
        witness::DosCopiesIn(*row.volume.dos, volume, dir.file(name), image, std::string(row.volume.dir) + ">" + name));
    f.name = std::string(row.volume.dir) + "/" + name;
    EXPECT_TRUE(witness::KorvanReads(image, {f}, dir.file("back")))
        << "after " << row.volume.dos->name << " wrote " << f.name;
}

INSTANTIATE_TEST_SUITE_P(Witness, KorvanReadsDosSubdirectory, testing::ValuesIn(subdirRows()), subdirRowName);

// ---- Both in turn ---------------------------------------------------------------------

// The DOS writes three files; Korvan deletes one, overwrites another and puts two
// of its own beside them; the DOS copies out every file that is left.
class BothWriteInTurn : public testing::TestWithParam<Pair> {};

TEST_P(BothWriteInTurn, TheDosCopiesOutWhatKorvanWroteOntoTheDossDisk) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const Pair& pair = GetParam();
    KeptDir dir;
    std::string image = dir.file("new.atr");
    ASSERT_TRUE(Kvdisk({"new", pair.format, image}));
    std::vector<AtariFile> files;
    for (std::size_t n : {3000, 300, 9000}) {
        files.push_back(pcFile(dir, nameOf('D', n), n));
        const std::string next = dir.file("dos" + std::to_string(files.size()) + ".atr");
        ASSERT_TRUE(witness::DosCopiesIn(*pair.dos, image, dir.file(files.back().name), next, files.back().name));
        image = next;
    }
    ASSERT_TRUE(Kvdisk({"rm", image, files[1].name}));
    files.erase(files.begin() + 1);
    files[1] = pcFile(dir, files[1].name, 4000);
    files.push_back(pcFile(dir, nameOf('K', 5000), 5000));
    files.push_back(pcFile(dir, nameOf('K', 700), 700));
    ASSERT_TRUE(
        Kvdisk({"put", "-f", image, dir.file(files[1].name), dir.file(files[2].name), dir.file(files[3].name)}));
    for (const AtariFile& f : files) {
        EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, f.name, f.bytes, dir.file("h1")))
            << "after kvdisk deleted, overwrote and put files on a disk that " << pair.dos->name << " wrote";
    }
}

INSTANTIATE_TEST_SUITE_P(Witness, BothWriteInTurn, testing::ValuesIn(pairs()),
                         [](const testing::TestParamInfo<Pair>& i) { return std::string(i.param.testName); });

// ---- The DOS reads what Korvan gave back and mended ---------------------------------

// The DOS 2 family's pairs: Korvan's own SpartaDOS delete keeps nothing to give back.
std::vector<Pair> dos2Pairs() {
    std::vector<Pair> out;
    for (const Pair& p : pairs()) {
        if (p.dos != &witness::bwdos) out.push_back(p);
    }
    return out;
}

// The VTOC's free count of the ATR image at path (sector 360, bytes 3-4) made wrong by 5.
void spoilFreeCount(const std::string& path) {
    Bytes b = imgbuild::readFileBytes(path);
    const unsigned bps = b[4] | (b[5] << 8);
    const std::size_t at = 16 + (bps == 128 ? 359u * 128 : 3u * 128 + 356u * bps) + 3;
    b[at] = static_cast<std::uint8_t>(b[at] + 5);
    kvtest::writeBytes(path, b);
}

class DosReadsWhatCameBack : public testing::TestWithParam<Pair> {};

TEST_P(DosReadsWhatCameBack, AFileUndeletedAndADiskRepaired) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const Pair& pair = GetParam();
    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    const std::vector<AtariFile> files = newDiskWithFiles(dir, pair.format, image, 'U', {125, 2000, 20000});
    ASSERT_TRUE(Kvdisk({"rm", image, files[1].name, files[2].name}));
    ASSERT_TRUE(Kvdisk({"undelete", image, files[1].name, files[2].name}));
    ASSERT_TRUE(Kvdisk({"check", "--strict", image}));
    spoilFreeCount(image);
    ASSERT_TRUE(Kvdisk({"fix", image}));
    ASSERT_TRUE(Kvdisk({"check", "--strict", image}));
    for (const AtariFile& f : files) {
        EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, f.name, f.bytes, dir.file("h1")))
            << "after kvdisk deleted, gave back and mended";
    }
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsWhatCameBack, testing::ValuesIn(dos2Pairs()),
                         [](const testing::TestParamInfo<Pair>& i) { return std::string(i.param.testName); });

}  // namespace

// ---- The DOS reads what the directory commands changed ----------------------------------

namespace {

// kvdisk renames one file and locks another (and the renamed one too) on a
// new disk of the pair's format; the DOS copies both out, the first by its new
// name.
class DosReadsRenamedAndLocked : public testing::TestWithParam<Pair> {};

TEST_P(DosReadsRenamedAndLocked, TheDosCopiesOutByTheNewNameAndThroughTheLock) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const Pair& pair = GetParam();
    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    std::vector<AtariFile> files = newDiskWithFiles(dir, pair.format, image, 'R', {300, 2000});
    ASSERT_TRUE(Kvdisk({"mv", image, files[0].name, "NEWNAME.DAT"}));
    ASSERT_TRUE(Kvdisk({"lock", image, "NEWNAME.DAT", files[1].name}));
    files[0].name = "NEWNAME.DAT";
    for (const AtariFile& f : files) {
        EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, f.name, f.bytes, dir.file("h1")))
            << "after kvdisk renamed and locked files on kvdisk new " << pair.format;
    }
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsRenamedAndLocked, testing::ValuesIn(pairs()),
                         [](const testing::TestParamInfo<Pair>& i) { return std::string(i.param.testName); });

// The formats with directories: kvdisk makes a directory and one inside it,
// puts a file into each, makes a third directory and removes it again,
// renames the first, and puts a PC tree whole; the DOS copies the files out
// through their paths.
std::vector<Pair> pairsWithDirectories() {
    std::vector<Pair> out;
    for (const Pair& p : pairs()) {
        if (std::strncmp(p.format, "sparta", 6) == 0 || std::strncmp(p.format, "mydos", 5) == 0) out.push_back(p);
    }
    return out;
}

class DosReadsMadeDirectories : public testing::TestWithParam<Pair> {};

TEST_P(DosReadsMadeDirectories, TheDosCopiesOutThroughTheDirectoriesKvdiskMade) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const Pair& pair = GetParam();
    KeptDir dir;
    const std::string image = dir.file("d2.atr");
    ASSERT_TRUE(Kvdisk({"new", pair.format, image}));
    const AtariFile top = pcFile(dir, "T1.DAT", 700);
    const AtariFile deep = pcFile(dir, "T2.DAT", 3000);
    ASSERT_TRUE(Kvdisk({"mkdir", image, "MADE", "MADE/S", "GONE"}));
    ASSERT_TRUE(Kvdisk({"put", image, dir.file(top.name), "-d", "MADE"}));
    ASSERT_TRUE(Kvdisk({"put", image, dir.file(deep.name), "-d", "MADE/S"}));
    ASSERT_TRUE(Kvdisk({"rmdir", image, "GONE"}));
    ASSERT_TRUE(Kvdisk({"mv", image, "MADE", "D"}));
    // A PC tree T with S/T3.DAT in it, put whole.
    std::filesystem::create_directories(dir.file("T/S"));
    const AtariFile inTree = pcFile(dir, "T/S/T3.DAT", 1500);
    ASSERT_TRUE(Kvdisk({"put", "-r", image, dir.file("T")}));
    // The DOS's line is 40 characters: the names are short enough for the paths.
    EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, "D>" + top.name, top.bytes, dir.file("h1")));
    EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, "D>S>" + deep.name, deep.bytes, dir.file("h1")));
    EXPECT_TRUE(witness::DosCopiesOut(*pair.dos, image, "T>S>T3.DAT", inTree.bytes, dir.file("h1")));
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsMadeDirectories, testing::ValuesIn(pairsWithDirectories()),
                         [](const testing::TestParamInfo<Pair>& i) { return std::string(i.param.testName); });

}  // namespace

// ---- The DOS reads an image that kvdisk mkimage made -------------------------------------

namespace {

// A PC tree that mkimage puts onto the format it chooses, and the DOS that
// copies every file out of the image through its path.
struct MadeRow {
    const Dos* dos;
    const char* format;  // the format that --format auto chooses
    std::vector<std::pair<std::string, std::size_t>> files;  // path (with '>' between directories), size
    const char* testName;
};

std::vector<MadeRow> madeRows() {
    return {
        // More than 2.0S holds: the second file lies above sector 720.
        {&witness::dos25, "dos25-ed", {{"A1.DAT", 60000}, {"B1.DAT", 40000}, {"C1.DAT", 10}}, "Dos25_Dos25Ed"},
        {&witness::mydos, "mydos-sd", {{"T1.DAT", 2000}, {"D>T2.DAT", 700}, {"D>S>T3.DAT", 3000}}, "MyDos_MyDosSd"},
    };
}

class DosReadsMadeImage : public testing::TestWithParam<MadeRow> {};

TEST_P(DosReadsMadeImage, TheDosCopiesOutEveryFileOfTheTree) {
    KORVAN_SKIP_WITHOUT_DOSES();
    const MadeRow& row = GetParam();
    KeptDir dir;
    const std::string top = dir.file("tree");
    std::vector<AtariFile> files;
    for (const auto& [path, size] : row.files) {
        std::string pc = top;
        std::size_t start = 0;
        for (std::size_t gt; (gt = path.find('>', start)) != std::string::npos; start = gt + 1) {
            pc += "/" + path.substr(start, gt - start);
        }
        std::filesystem::create_directories(pc);
        files.push_back({path, imgbuild::patternBytes(size, static_cast<unsigned>(size % 89))});
        kvtest::writeBytes(pc + "/" + path.substr(start), files.back().bytes);
    }
    const std::string image = dir.file("d2.atr");
    const tooltest::RunResult made = witness::kvdisk({"mkimage", image, "--from", top});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.out.rfind(image + ": " + row.format + " ", 0), 0u) << made.out;
    for (const AtariFile& f : files) {
        EXPECT_TRUE(witness::DosCopiesOut(*row.dos, image, f.name, f.bytes, dir.file("h1"))) << "kvdisk mkimage";
    }
}

INSTANTIATE_TEST_SUITE_P(Witness, DosReadsMadeImage, testing::ValuesIn(madeRows()),
                         [](const testing::TestParamInfo<MadeRow>& i) { return std::string(i.param.testName); });

}  // namespace
