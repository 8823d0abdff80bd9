// Compressed images: decompressed into memory within a limit that no disk image
// reaches, damaged streams refused with their reason, the inner image read and
// written as an uncompressed one, and the whole image written back compressed
// in place of the old file only when a commit asks for it.
#include "disk/gzimage.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "gzipped.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// The default limit is the one for real images; tests of the limit pass a small one, so that they
// need little data.
TGunzip gunzip(const Bytes& packed, std::size_t limit = maxImageBytes) {
    return gunzipImage(packed.data(), packed.size(), limit);
}

// README.TXT takes slot 0 and GAME.COM slot 1, which the delete test below relies on. In the ATR
// form a header of 16 bytes comes first, so sector n starts at 16 + (n - 1) * 128.
Bytes dosImage() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("README", "TXT", patternBytes(300));
    b.addFile("GAME", "COM", patternBytes(4000, 9));
    return b.atr();
}

// Bytes that hardly compress, so that a stream of them is long.
Bytes noise(std::size_t n) {
    // A linear congruential generator with a fixed start value gives the same bytes in each run.
    // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few
    // steps. The unsigned product wraps, which is well defined.
    Bytes b(n);
    unsigned x = 12345;
    for (uchar& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<uchar>(x >> 16);
    }
    return b;
}

// Uses lstat, not stat, so a symbolic link is reported as a link and not as its target. A path
// that cannot be examined gives 0, which matches no file type.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(Gunzip, StreamsAreDecompressedOrRefusedWithTheirReason) {
    // The data must stay long when packed: the rows below cut the stream at 1000 bytes or damage
    // it near the start, and both places must lie inside the compressed data.
    const Bytes plain = noise(50000);
    const Bytes packed = gzipped(plain);
    ASSERT_GT(packed.size(), 40000u);
    struct Row {
        const char* what;
        std::function<Bytes()> input;
        std::string error;
        std::vector<std::string> warnings;
    } rows[] = {
        {"one member", [&] { return packed; }, "", {}},
        {"two members join",
         [&] {
             // The gzip format allows several members in one file, and their output is joined. Cut
             // at 20000, the two parts must give the same 50000 bytes as the single member.
             Bytes two = gzipped(Bytes(plain.begin(), plain.begin() + 20000));
             Bytes rest = gzipped(Bytes(plain.begin() + 20000, plain.end()));
             two.insert(two.end(), rest.begin(), rest.end());
             return two;
         },
         "",
         {}},
        {"zeros after the data",
         [&] {
             // Zero bytes after the last member count as padding and give no warning, unlike the
             // other bytes of the next row.
             Bytes b = packed;
             b.resize(b.size() + 512, 0);
             return b;
         },
         "",
         {}},
        {"other bytes after the data",
         [&] {
             // Trailing bytes that are not zero do not spoil the image: the result is still ok and
             // complete, and the warning tells how many were passed over.
             Bytes b = packed;
             b.push_back('x');
             b.push_back('y');
             return b;
         },
         "",
         {"2 bytes after the compressed data are ignored"}},
        {"an empty file", [] { return Bytes(); }, "empty file, not a gzip file"},
        {"an ATR image", [] { return dosImage(); }, "not a gzip file: it does not begin with 1F 8B 08"},
        {"a cut stream", [&] { return Bytes(packed.begin(), packed.begin() + 1000); },
         "truncated: the compressed data end before the image does"},
        {"a cut trailer", [&] { return Bytes(packed.begin(), packed.end() - 3); },
         "truncated: the compressed data end before the image does"},
        {"a wrong check sum",
         [&] {
             Bytes b = packed;
             // The trailer is eight bytes, four of CRC and then four of length. The sixth byte
             // from the end therefore belongs to the CRC, and the data before it stay intact.
             b[b.size() - 6] ^= 0xFF;
             return b;
         },
         "the compressed data are damaged: incorrect data check"},
        {"damaged data",
         [&] {
             Bytes b = packed;
             // The plain gzip header takes 10 bytes, so this hits the start of the deflate data.
             // The low bits of 0xFF announce a last block of type 3, which deflate reserves, hence
             // the reason given.
             for (std::size_t i = 10; i < 40; ++i) b[i] = 0xFF;
             return b;
         },
         "the compressed data are damaged: invalid block type"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TGunzip r = gunzip(row.input());
        EXPECT_EQ(r.ok, row.error.empty());
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.warnings, row.warnings);
        // A refused stream must hand out no bytes at all, not even the part that was decompressed
        // before the error.
        if (r.ok) {
            EXPECT_TRUE(r.bytes == plain);
        } else {
            EXPECT_TRUE(r.bytes.empty());
        }
    }
}

TEST(Gunzip, MoreThanTheLimitIsRefusedAsSoonAsItIsReached) {
    // The limit itself is still allowed: 1000 bytes pass with a limit of 1000 and are refused with
    // 999.
    const Bytes kilo = gzipped(Bytes(1000, 0x41));
    EXPECT_TRUE(gunzip(kilo, 1000).ok);
    TGunzip over = gunzip(kilo, 999);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "uncompresses to more than 999 bytes, more than any disk image holds; not opened");
    EXPECT_TRUE(over.bytes.empty());

    // A bomb: a few kilobytes that would give 64 MB.
    Bytes bomb;
    {
        // The inner block frees the 64 MB of zeros before the stream is decompressed; only the
        // packed form is kept.
        Bytes zeros(std::size_t{64} << 20, 0);
        bomb = gzipped(zeros);
    }
    // Shows that the packed size gives no hint of the content, so the refusal has to come from
    // counting the output.
    ASSERT_LT(bomb.size(), 100000u);
    TGunzip r = gunzip(bomb);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "uncompresses to more than " + std::to_string(maxImageBytes) +
                           " bytes, more than any disk image holds; not opened");
}

// ---- Files ----

class GzipFile : public testing::Test {
protected:
    // Writes the compressed form of the given bytes and returns the path, so that a test can load
    // the file in the same expression.
    std::string put(const std::string& name, const Bytes& plain) {
        const std::string path = dir_.file(name);
        kvtest::writeBytes(path, gzipped(plain));
        return path;
    }
    // A new directory for each test, as the framework builds the fixture anew. Tests that list the
    // directory rely on finding nothing but their own files.
    kvtest::TempDir dir_;
};

TEST_F(GzipFile, TheInnerImageReadsAsTheUncompressedOne) {
    const Bytes atr = dosImage();
    // The name ends in .atr.gz, but the bytes are what is compared: they must equal the ATR image
    // with its header.
    TGzipFile f = loadGzipFile(put("disk.atr.gz", atr).c_str());
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_TRUE(f.bytes == atr);
    EXPECT_FALSE(f.readOnly);
    // The loaded file is moved into the image, so f must not be used after this line. The second
    // argument says whether the bytes begin with an ATR header.
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(std::move(f), true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->SectorCount(), 720);
    EXPECT_EQ(img->BytesPerSector(), 128);
    Bytes sector(128);
    ASSERT_EQ(img->ReadSector(361, sector.data()), 1);
    // Sector 361 starts behind the header and 360 sectors of 128 bytes, at offset 46096.
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), atr.begin() + 16 + 360 * 128));

    // A raw image inside, and an ATR header that is not valid.
    const Bytes xfd(atr.begin() + 16, atr.end());
    std::unique_ptr<TGzipImage> raw = TGzipImage::Open(loadGzipFile(put("disk.xfd.gz", xfd).c_str()), false);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->SectorCount(), 720);
    EXPECT_EQ(TGzipImage::Open(loadGzipFile(put("bad.atz", xfd).c_str()), true), nullptr);
}

TEST_F(GzipFile, FilesThatAreNoCompressedImageAreRefused) {
    kvtest::writeBytes(dir_.file("plain.atr"), dosImage());
    // Opening a FIFO for reading normally blocks until a writer comes. There is none here, so a
    // loader that did not look at the file type in time would hang the test.
    ASSERT_EQ(mkfifo(dir_.file("fifo.gz").c_str(), 0600), 0);
    const std::string large = dir_.file("large.gz");
    kvtest::writeFile(large, "");
    // Extending an empty file with truncate gives it the size without writing the data, one byte
    // above the limit. The size is enough for the refusal.
    ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(maxCompressedBytes + 1)), 0);
    struct Row {
        std::string path;
        std::string error;
    } rows[] = {
        {dir_.file("plain.atr"), "not a gzip file: it does not begin with 1F 8B 08"},
        {dir_.file("fifo.gz"), "is not a regular file"},
        {dir_.path(), "Is a directory"},
        {dir_.file("none.gz"), "No such file or directory"},
        {large, "is too large (" + std::to_string(maxCompressedBytes + 1) + " bytes) to be a compressed disk image"},
    };
    for (const Row& row : rows) {
        TGzipFile f = loadGzipFile(row.path.c_str());
        EXPECT_FALSE(f.ok) << row.path;
        EXPECT_EQ(f.error, row.error) << row.path;
    }
}

TEST_F(GzipFile, WritesStayInMemoryUntilTheCommit) {
    const Bytes atr = dosImage();
    const std::string path = put("disk.atr.gz", atr);
    // A mode that a newly created file would hardly get by itself. The commit puts a new file in
    // place of the old one, so it has to carry the mode over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const Bytes before = kvtest::readBytes(path);
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(path.c_str()), true);
    ASSERT_NE(img, nullptr);
    // A commit without changes succeeds, so callers need not ask IsDirty first.
    EXPECT_EQ(img->Commit(), 1) << "nothing to write";
    const Bytes sector(128, 0x5A);
    ASSERT_EQ(img->WriteSector(720, sector.data()), 1);
    EXPECT_TRUE(img->IsDirty());
    // The write has reached the image in memory and set the dirty flag, but the file must still be
    // the old one byte for byte.
    EXPECT_TRUE(kvtest::readBytes(path) == before);
    ASSERT_EQ(img->Commit(), 1);
    EXPECT_FALSE(img->IsDirty());
    // One name in the directory means that the temporary file of the commit is gone.
    EXPECT_EQ(kvtest::namesIn(dir_.path()), (std::vector<std::string>{"disk.atr.gz"}));
    EXPECT_EQ(modeOf(path) & 07777, 0640u);

    Bytes want = atr;
    // Sector 720 is the last one, at 16 + 719 * 128. Only these 128 bytes may differ from the
    // first image, both in the file and in memory.
    std::copy(sector.begin(), sector.end(), want.begin() + 16 + 719 * 128);
    TGzipFile again = loadGzipFile(path.c_str());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.bytes == want);
    EXPECT_TRUE(img->ImageBytes() == want);
}

// The first three sectors of a double-density image keep their 128 bytes in place.
TEST_F(GzipFile, ADoubleDensityImageIsWrittenBackInItsLayout) {
    AdosBuilder dd(AdosBuilder::Density::Double);
    dd.addFile("GAME", "COM", patternBytes(3000));
    const Bytes atr = dd.atr();
    const std::string path = put("dd.atr.gz", atr);
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(path.c_str()), true);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->BytesPerSector(), 256);
    // The buffer has 256 bytes, but sector 2 stores only the first 128. If all were written,
    // sector 3 would be overwritten, and the comparison below would show it.
    Bytes boot(256, 0x44);
    Bytes data(256, 0x55);
    ASSERT_EQ(img->WriteSector(2, boot.data()), 1);
    ASSERT_EQ(img->WriteSector(700, data.data()), 1);
    ASSERT_EQ(img->Commit(), 1);
    Bytes want = atr;
    std::fill(want.begin() + 16 + 128, want.begin() + 16 + 256, 0x44);
    // Behind the header come three sectors of 128 bytes, 384 in all, and then full ones from
    // sector 4 on. Sector 700 is therefore number 696 of the full ones, counted from 0.
    std::fill(want.begin() + 16 + 384 + 696 * 256, want.begin() + 16 + 384 + 697 * 256, 0x55);
    TGzipFile again = loadGzipFile(path.c_str());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.bytes == want);
}

TEST_F(GzipFile, ALinkToTheImageStaysALink) {
    const std::string path = put("disk.atr.gz", dosImage());
    const std::string link = dir_.file("link.atz");
    // The target is a relative name, so it has to be resolved from the directory of the link. A
    // rename onto the link's own path would replace the link with a file and leave the image
    // behind it unchanged.
    ASSERT_EQ(symlink("disk.atr.gz", link.c_str()), 0);
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(link.c_str()), true);
    ASSERT_NE(img, nullptr);
    const Bytes sector(128, 0x33);
    ASSERT_EQ(img->WriteSector(5, sector.data()), 1);
    ASSERT_EQ(img->Commit(), 1);
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    // Read through the real path, to show that the change went to the target and not to a new file
    // under the link's name.
    TGzipFile again = loadGzipFile(path.c_str());
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), again.bytes.begin() + 16 + 4 * 128));
}

// The new file is made beside the old one: without a writable directory no write
// could reach the file, so none is taken.
TEST_F(GzipFile, AnImageInADirectoryThatCannotBeWrittenIsReadOnly) {
    const std::string sub = dir_.file("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/disk.atr.gz";
    kvtest::writeBytes(path, gzipped(dosImage()));
    // The file itself may be written by anyone, so the directory is the only thing that can make
    // the image read-only.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    // The temporary directory must be open to other users too, or the unprivileged one could not
    // even reach the file and the test would fail for the wrong reason.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    // Root passes over permission bits, so the attempt has to be made as another user. All
    // conditions are joined into the one result that is handed back.
    const bool refused = kvtest::asUnprivilegedUser([&] {
        std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(path.c_str()), true);
        const Bytes sector(128, 0x33);
        return img != nullptr && img->IsReadOnly() && img->WriteSector(5, sector.data()) == 0 &&
               img->LastError() == EROFS && !img->IsDirty();
    });
    // Write permission comes back before the result is judged, since the directory cannot be
    // emptied without it.
    ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
    EXPECT_TRUE(refused);
}

// A commit that fails half-way (here at the file size limit) leaves the old file
// and no temporary one; the image stays dirty, for another try.
TEST_F(GzipFile, AFailedCommitLeavesTheOldFile) {
    Bytes atr = dosImage();
    const Bytes filler = noise(70000);
    // The noise fills bytes 12816 to 82815 of the image and makes the packed file longer than the
    // limit of 65536 set below; the ordinary image would compress to far less and the commit would
    // succeed. It overwrites the directory as well, which does not matter, as no file system is
    // read here.
    std::copy(filler.begin(), filler.end(), atr.begin() + 16 + 100 * 128);
    const std::string path = put("disk.atr.gz", atr);
    const Bytes before = kvtest::readBytes(path);
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(path.c_str()), true);
    ASSERT_NE(img, nullptr);
    const Bytes sector(128, 0x33);
    ASSERT_EQ(img->WriteSector(5, sector.data()), 1);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limit = old;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // without privileges.
    limit.rlim_cur = 65536;
    // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail with
    // EFBIG, which the commit can report.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Result and error are stored first and judged after the limit and the signal are back,
    // because both hold for the whole process, including the output of the test itself.
    int committed = img->Commit();
    int error = img->LastError();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(committed, 0);
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(img->IsDirty());
    EXPECT_TRUE(kvtest::readBytes(path) == before);
    EXPECT_EQ(kvtest::namesIn(dir_.path()), (std::vector<std::string>{"disk.atr.gz"}));
    // With the limit lifted the same image commits, so the failed try has lost nothing of the
    // change in memory.
    EXPECT_EQ(img->Commit(), 1);
}

// The disk layer on a compressed image: a file copied in and one deleted, the
// image committed and opened again, and the checker finds it consistent.
TEST_F(GzipFile, CopyInAndDeleteReachTheFileThroughTheCommit) {
    const std::string path = put("disk.atr.gz", dosImage());
    const std::string pc = dir_.file("NOTES.TXT");
    kvtest::writeBytes(pc, patternBytes(2000, 4));
    {
        // Answers yes to the question that deleting a file may ask.
        ScriptedMessages msgs(cmYes);
        std::unique_ptr<TGzipImage> img = TGzipImage::Open(loadGzipFile(path.c_str()), true);
        ASSERT_NE(img, nullptr);
        // The disk takes over the image, so this plain pointer is kept for the commit. It may be
        // used only while the disk exists.
        TGzipImage* device = img.get();
        TAtariDisk disk(std::move(img), path.c_str());
        ASSERT_TRUE(disk);
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        ASSERT_EQ(disk.CopyInFileAs(pc.c_str(), "NOTES.TXT"), 1);
        // The directory is read again after the copy, so that the entry passed to DeleteFile comes
        // from the present state of the disk. Entry 0 is README.TXT.
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        ASSERT_EQ(disk.DeleteFile(disk.GetDir()->at(0)), 1);
        // The changes are in memory until this call. The block then closes the disk before the
        // file is opened a second time.
        EXPECT_EQ(device->Commit(), 1);
    }
    ScriptedMessages msgs;
    TAtariDisk disk(TGzipImage::Open(loadGzipFile(path.c_str()), true), path.c_str());
    ASSERT_TRUE(disk);
    ASSERT_EQ(disk.ReadDir(0, 0), 1);
    std::vector<std::string> names;
    for (ccIndex i = 0; i < disk.GetDir()->getCount(); ++i) names.push_back(disk.GetDir()->at(i)->Name);
    // Names are padded with blanks to eight characters. The deleted README is not listed, and the
    // new file follows GAME.
    EXPECT_EQ(names, (std::vector<std::string>{"GAME    ", "NOTES   "}));
    EXPECT_EQ(CheckFileSystem(disk), std::vector<std::string>{});
}

// A file made by the system's gzip opens, and one written here decompresses with it.
TEST_F(GzipFile, FilesOfTheSystemGzipAreReadAndWritten) {
    if (std::system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gzip program here";
    const Bytes atr = dosImage();
    const std::string plain = dir_.file("disk.atr");
    kvtest::writeBytes(plain, atr);
    // The option -k keeps the plain file, and gzip writes its output beside it with .gz added, the
    // name loaded next. The quotes protect a path with blanks.
    ASSERT_EQ(std::system(("gzip -9 -k '" + plain + "'").c_str()), 0);
    TGzipFile f = loadGzipFile((plain + ".gz").c_str());
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_TRUE(f.bytes == atr);

    // The other direction: 0 means that the file was written, and the system's gzip must give back
    // the same bytes from it.
    ASSERT_EQ(writeGzipFile(dir_.file("out.atz"), atr.data(), atr.size()), 0);
    ASSERT_EQ(std::system(("gzip -dc '" + dir_.file("out.atz") + "' > '" + dir_.file("back") + "'").c_str()), 0);
    EXPECT_TRUE(kvtest::readBytes(dir_.file("back")) == atr);
}

}  // namespace
