// kvdisk mkimage: a table of PC trees, each with the format that --format auto
// chooses (or the refusal that leaves nothing at OUT), the image read back
// whole and checked clean; the boot file and the volume's name; and images
// taken apart with get -r --manifest and put together again with mkimage
// --manifest, whose listings equal the originals' (names, order, locks,
// dates), on real images with directories and on built ones.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kvrun.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/json.h"
#include "tests/support/tempdir.h"

using kvtest::Json;
using kvtest::TempDir;

namespace {

tooltest::RunResult kv(const std::vector<std::string>& args) {
    return kvrun::kvdisk(args);
}

std::vector<Json> records(const tooltest::RunResult& r) {
    std::vector<Json> recs;
    std::string error;
    EXPECT_TRUE(kvtest::parseJsonLines(r.out, recs, error)) << error << "\n" << r.out;
    return recs;
}

std::string pattern(std::size_t n, unsigned seed) {
    return kvrun::text(imgbuild::patternBytes(n, seed));
}

// A PC tree: each path (with '/' between directories) and its bytes; a path
// that ends in '/' is a directory.
using Tree = std::vector<std::pair<std::string, std::string>>;

void makeTree(const std::string& top, const Tree& tree) {
    mkdir(top.c_str(), 0777);
    for (const auto& [path, bytes] : tree) {
        const std::string p = top + "/" + path;
        if (path.back() == '/') {
            mkdir(p.c_str(), 0777);
        } else {
            kvtest::writeFile(p, bytes);
        }
    }
}

// Every entry of the image, depth first in the order of its listings: path,
// "D" for a directory and "L" for a lock, date and time, size and CRC.
std::vector<std::string> listing(const std::string& img, const std::string& dir = "") {
    std::vector<std::string> args{"ls", "--json", img};
    if (!dir.empty()) args.push_back(dir);
    const tooltest::RunResult r = kv(args);
    EXPECT_EQ(r.status, 0) << img << " " << dir << ": " << r.err;
    std::vector<std::string> out;
    for (const Json& e : records(r)) {
        if (e["deleted"].boolean) continue;
        const bool sub = e["subdir"].boolean;
        out.push_back(e["path"].text + " " + (sub ? "D" : "") + (e["locked"].boolean ? "L" : "") + " " +
                      e["date"].text + " " + e["time"].text + " " +
                      (e["size"].isNull() ? "" : std::to_string(static_cast<long long>(e["size"].number))) + " " +
                      e["crc32"].text);
        if (sub) {
            for (const std::string& below : listing(img, e["path"].text)) out.push_back(below);
        }
    }
    return out;
}

// The image's files copied out equal the tree's, and the checker finds nothing.
void expectHolds(const std::string& img, const std::string& top, const Tree& tree, const TempDir& dir) {
    EXPECT_EQ(kv({"check", "--strict", img}).status, 0) << kv({"check", img}).out;
    const std::string out = dir.file("out");
    mkdir(out.c_str(), 0777);
    const tooltest::RunResult got = kv({"get", "-r", img, "*.*", "-C", out});
    std::size_t files = 0;
    for (const auto& [path, bytes] : tree) {
        if (path.back() == '/') continue;
        ++files;
        // Copy-in's names are the PC names in upper case.
        std::string atari = path;
        for (char& c : atari) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(kvtest::readFile(out + "/" + atari), bytes) << img << ": " << path << " (from " << top << ")";
    }
    if (files == 0) {
        EXPECT_EQ(listing(img), std::vector<std::string>{}) << img;
    } else {
        EXPECT_EQ(got.status, 0) << got.err;
    }
}

struct TreeRow {
    std::string name;
    Tree tree;
    std::vector<std::string> args;  // after mkimage OUT --from DIR
    std::string format;             // the format made; "" for a refusal
    std::string err;                // a part of what a refusal says
};

std::string sparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

std::vector<TreeRow> treeRows() {
    Tree many;
    for (int i = 0; i < 65; ++i) many.emplace_back("f" + std::to_string(i) + ".dat", pattern(10, i));
    return {
        {"an empty directory makes an empty DOS 2.0S disk", {}, {}, "dos2-sd"},
        {"one file", {{"hello.txt", "HELLO\n"}}, {}, "dos2-sd"},
        {"files too big for 2.0S and single-density MyDOS and SpartaDOS go onto 2.5 ED",
         {{"big.dat", pattern(100000, 1)}, {"small.txt", "x"}},
         {},
         "dos25-ed"},
        {"subdirectories need MyDOS", {{"a.com", pattern(5000, 2)}, {"utils/", ""}, {"utils/x.com", pattern(300, 3)},
          {"utils/deep/", ""}, {"utils/deep/z.dat", "z"}}, {}, "mydos-sd"},
        {"subdirectories too big for single density go onto double-density MyDOS",
         {{"docs/", ""}, {"docs/a.txt", pattern(150000, 4)}},
         {},
         "mydos-dd"},
        {"65 files are more than a DOS 2 directory holds",
         many,
         {},
         "sparta-sd"},
        {"a format given that holds it", {{"hello.txt", "HELLO\n"}}, {"--format", "sparta-dd"}, "sparta-dd"},
        {"a format given without directories refuses subdirectories",
         {{"d/", ""}, {"d/x", "x"}},
         {"--format", "dos25-ed"},
         "",
         "has no directories within directories"},
        {"a format given that is too small", {{"big.dat", pattern(100000, 5)}}, {"--format", "dos2-sd"}, "",
         "needs more than"},
        {"two PC names that give one Atari name", {{"a.txt", "1"}, {"A.TXT", "2"}}, {}, "", "both become A.TXT"},
        {"a volume name takes SpartaDOS", {{"hello.txt", "HELLO\n"}}, {"--label", "GAMES"}, "sparta-sd"},
        {"a volume name that is too long", {{"hello.txt", "HELLO\n"}}, {"--label", "NINELETTER"}, "",
         "1 to 8 printable"},
    };
}

void PrintTo(const TreeRow& row, std::ostream* os) {
    *os << row.name;
}

class MkimageTrees : public testing::TestWithParam<TreeRow> {};

TEST_P(MkimageTrees, TheSmallestFormatThatHoldsItIsMadeAndReadBackClean) {
    const TreeRow& row = GetParam();
    TempDir dir("korvan-mkimage");
    const std::string top = dir.file("tree");
    makeTree(top, row.tree);
    const std::string img = dir.file("d.atr");
    std::vector<std::string> args{"mkimage", img, "--from", top, "--json"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const tooltest::RunResult r = kv(args);
    if (row.format.empty()) {
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
        EXPECT_EQ(kvtest::namesIn(dir.path()), std::vector<std::string>{"tree"}) << "nothing is left at OUT";
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> recs = records(r);
    ASSERT_EQ(recs.size(), 1u) << r.out;
    EXPECT_EQ(recs[0]["format"].text, row.format);
    std::size_t files = 0;
    for (const auto& e : row.tree) files += e.first.back() == '/' ? 0 : 1;
    EXPECT_EQ(recs[0]["files"].number, static_cast<double>(files));
    EXPECT_EQ(recs[0]["entries"].items.size(), row.tree.size());
    EXPECT_EQ(kvtest::namesIn(dir.path()), (std::vector<std::string>{"d.atr", "tree"})) << "no file beside it";
    const tooltest::RunResult info = kv({"info", "--json", img});
    const std::vector<Json> about = records(info);
    ASSERT_EQ(about.size(), 1u);
    EXPECT_EQ(about[0]["dos"].text, recs[0]["dos"].text);
    if (!recs[0]["label"].isNull()) {
        EXPECT_EQ(about[0]["volume"].text, recs[0]["label"].text);
    }
    expectHolds(img, top, row.tree, dir);
}

INSTANTIATE_TEST_SUITE_P(Mkimage, MkimageTrees, testing::ValuesIn(treeRows()),
                         [](const testing::TestParamInfo<TreeRow>& i) {
                             std::string n;
                             for (char c : i.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// A file more than a SpartaDOS file holds, and files that together are more
// than the largest disk holds (sparse files: they take no room on the PC).
TEST(Mkimage, ATreeThatNoFormatHoldsLeavesNothingAndSaysWhat) {
    const struct {
        std::vector<off_t> sizes;
        std::string says;
    } cases[] = {
        {{40 << 20}, "f0.dat has 41943040 bytes"},
        {{15 << 20, 15 << 20, 15 << 20}, "needs 92525 sectors; the disk has 65515 free"},
    };
    for (const auto& c : cases) {
        TempDir dir("korvan-mkimage");
        const std::string top = dir.file("tree");
        makeTree(top, {{"sub/", ""}});
        for (std::size_t i = 0; i < c.sizes.size(); ++i) sparse(top + "/sub/f" + std::to_string(i) + ".dat", c.sizes[i]);
        const std::string img = dir.file("d.atr");
        kvtest::writeFile(img, "before");
        const tooltest::RunResult r = kv({"mkimage", img, "--from", top, "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no format holds " + top + "; on the largest, sdx-512: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << "names what does not fit: " << r.err;
        EXPECT_EQ(kvtest::readFile(img), "before") << "OUT is as it was";
        EXPECT_EQ(kvtest::namesIn(dir.path()), (std::vector<std::string>{"d.atr", "tree"}));
    }
}

TEST(Mkimage, ADryRunTellsTheFormatAndWritesNothing) {
    TempDir dir("korvan-mkimage");
    const std::string top = dir.file("tree");
    makeTree(top, {{"a.txt", "a"}, {"d/", ""}, {"d/b.txt", "b"}, {"C.txt", "c"}});
    const tooltest::RunResult r = kv({"mkimage", "-n", dir.file("d.atr"), "--from", top});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("would write " + dir.file("d.atr") + ": mydos-sd (MyDOS", 0), 0u) << r.out;
    // The files in the order of their Atari names, then the directory.
    EXPECT_NE(r.out.find("\nA.TXT from " + top + "/a.txt (1 bytes)\nC.TXT from " + top + "/C.txt (1 bytes)\nD/ from " +
                         top + "/d\nD/B.TXT from " + top + "/d/b.txt (1 bytes)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(kvtest::namesIn(dir.path()), std::vector<std::string>{"tree"});
    // An output whose name asks for another kind of image is refused.
    const tooltest::RunResult xfd = kv({"mkimage", dir.file("d.xfd"), "--from", top});
    EXPECT_EQ(xfd.status, 2);
    EXPECT_NE(xfd.err.find("names an XFD image"), std::string::npos) << xfd.err;
    EXPECT_EQ(kvtest::namesIn(dir.path()), std::vector<std::string>{"tree"});
}

TEST(Mkimage, ABootFileFillsTheBootSectorsOfADos2Disk) {
    TempDir dir("korvan-mkimage");
    const std::string top = dir.file("tree");
    makeTree(top, {{"a.txt", "a"}});
    // A boot record of two sectors: flags, 2 sectors, load at $0700, init at $0706, then RTS.
    std::string boot = std::string("\x00\x02\x00\x07\x06\x07\x60", 7) + pattern(200, 9);
    kvtest::writeFile(dir.file("boot.bin"), boot);
    const std::string img = dir.file("d.atr");
    const tooltest::RunResult r = kv({"mkimage", img, "--from", top, "--boot", dir.file("boot.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(img + ": dos2-sd", 0), 0u) << r.out;
    const std::string bytes = kvtest::readFile(img);
    boot.resize(256, '\0');
    EXPECT_EQ(bytes.substr(16, 256), boot);
    EXPECT_EQ(kv({"check", "--strict", img}).status, 0);
    EXPECT_EQ(kv({"cat", img, "A.TXT"}).out, "a");

    // More than the record loads, a record of 4 sectors, and SpartaDOS are refused.
    kvtest::writeFile(dir.file("long.bin"), std::string("\x00\x01\x00\x07\x06\x07", 6) + pattern(200, 1));
    kvtest::writeFile(dir.file("four.bin"), std::string("\x00\x04\x00\x07\x06\x07", 6));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--boot", dir.file("long.bin")}, {"--boot", dir.file("four.bin")},
          {"--boot", dir.file("boot.bin"), "--format", "sparta-sd"}}) {
        std::vector<std::string> line{"mkimage", dir.file("e.atr"), "--from", top};
        line.insert(line.end(), args.begin(), args.end());
        const tooltest::RunResult refused = kv(line);
        EXPECT_EQ(refused.status, 1) << args[1] << ": " << refused.out;
        EXPECT_FALSE(kvtest::fileExists(dir.file("e.atr"))) << args[1];
    }
}

// ---- Taken apart and put together again ------------------------------------------------

// get -r of every entry into a directory with its manifest, then mkimage of
// that directory with the manifest: the new image lists what the old one did.
void expectRoundTrip(const std::string& original, const TempDir& dir, const std::vector<std::string>& format) {
    const std::string out = dir.file("apart");
    const std::string manifest = dir.file("apart.txt");
    mkdir(out.c_str(), 0777);
    const tooltest::RunResult got = kv({"get", "-r", original, "*.*", "-C", out, "--manifest", manifest});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::string again = dir.file("again.atr");
    std::vector<std::string> args{"mkimage", again, "--from", out, "--manifest", manifest};
    args.insert(args.end(), format.begin(), format.end());
    const tooltest::RunResult made = kv(args);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(listing(again), listing(original)) << original;
    const std::vector<Json> was = records(kv({"info", "--json", original}));
    const std::vector<Json> is = records(kv({"info", "--json", again}));
    ASSERT_EQ(was.size(), 1u);
    ASSERT_EQ(is.size(), 1u);
    EXPECT_EQ(is[0]["volume"].text, was[0]["volume"].text) << "the volume's name";
    EXPECT_EQ(kv({"check", again}).status, 0) << kv({"check", again}).out;
}

TEST(MkimageManifest, ARealImageWithDirectoriesComesBackWithItsListing) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    // Directories of MyDOS and SpartaDOS X, DOS 2.5's master, a hard disk of
    // MyDOS, and dates of SpartaDOS whose years have three digits.
    for (const char* name : {"mydos_dirs.atr", "sdx_1440_dirs.atr", "FA_with_Docs.ATR", "dos25_master.atr",
                             "mydos_3132.atr", "sparta_5760.atr"}) {
        TempDir dir("korvan-mkimage");
        SCOPED_TRACE(name);
        expectRoundTrip(kvtest::sharedFixture(name), dir, {});
    }
}

// Files put in out of name order, locked files and directories, dates of
// SpartaDOS set by the DOS's clock at every copy.
TEST(MkimageManifest, ABuiltImageKeepsItsOrderLocksAndDates) {
    for (const char* format : {"mydos-sd", "sparta-dd", "dos2-sd"}) {
        SCOPED_TRACE(format);
        TempDir dir("korvan-mkimage");
        const std::string img = dir.file("d.atr");
        ASSERT_EQ(kv({"new", format, img}).status, 0);
        const bool dirs = std::string(format) != "dos2-sd";
        for (const char* f : {"zed.txt", "alpha.com", "mid.dat"}) kvtest::writeFile(dir.file(f), pattern(700, f[0]));
        ASSERT_EQ(kv({"put", img, dir.file("zed.txt"), dir.file("alpha.com")}).status, 0);
        if (dirs) {
            ASSERT_EQ(kv({"mkdir", img, "SUB", "SUB/INNER"}).status, 0);
            ASSERT_EQ(kv({"put", img, dir.file("mid.dat"), "-d", "SUB/INNER"}).status, 0);
            ASSERT_EQ(kv({"put", img, dir.file("zed.txt"), "-d", "SUB"}).status, 0);
            ASSERT_EQ(kv({"lock", img, "SUB/INNER", "SUB/ZED.TXT"}).status, 0);
        }
        ASSERT_EQ(kv({"put", img, dir.file("mid.dat")}).status, 0);
        ASSERT_EQ(kv({"lock", img, "ZED.TXT"}).status, 0);
        // A second passes, so that a date that is not kept would show.
        sleep(1);
        expectRoundTrip(img, dir, {"--format", format});
    }
}

// Names of bytes that no PC name keeps (a control byte, a slash, lower case,
// a byte above 127) come back as they were, and the lock with them.
TEST(MkimageManifest, NamesThatAPcFileCannotHaveComeBackAsTheyWere) {
    TempDir dir("korvan-mkimage");
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("a\x01", "B/", imgbuild::patternBytes(300, 1), 0x62);
    b.addFile("GR\x9B", "", imgbuild::patternBytes(20, 2));
    b.addFile("A", "B_", imgbuild::patternBytes(40, 3));
    b.addFile("NORMAL", "TXT", imgbuild::patternBytes(500, 4));
    const std::string img = dir.file("d.atr");
    kvtest::writeBytes(img, b.atr());
    expectRoundTrip(img, dir, {"--format", "dos2-sd"});
    EXPECT_NE(kvtest::readFile(dir.file("apart.txt")).find("file\ta\\x01.B\\x2F\t"), std::string::npos)
        << kvtest::readFile(dir.file("apart.txt"));
}

TEST(MkimageManifest, AManifestThatDoesNotFitTheDirectoryIsRefusedWhole) {
    TempDir dir("korvan-mkimage");
    const std::string top = dir.file("tree");
    makeTree(top, {{"a.txt", "a"}, {"d/", ""}});
    const std::string head = "# kvdisk manifest 1\n";
    const struct {
        std::string text;
        std::string err;
    } cases[] = {
        {head + "file\tA.TXT\ta.txt\t1\n", "line 2: six fields"},
        {head + "file\tA.TXT\ta.txt\t1\tlocked\t2021-13-01\n", "line 2: the date"},
        {head + "file\tA.TXT\ta.txt\t1\tlocked\tbytes 1 2 3 4 5 256\n", "line 2: the date"},
        {head + "volume\tNINECHARS\t-\t-\t-\t-\n", "line 2: a volume's name has up to 8"},
        {head + "folder\tA.TXT\ta.txt\t1\t-\t-\n", "the kind is file, dir or volume"},
        {head + "file\tTOOLONGNAME.TXT\ta.txt\t1\t-\t-\n", "is no Atari name"},
        {head + "file\tB.TXT\tb.txt\t1\t-\t-\n", "b.txt is in the manifest, not in"},
        {head + "file\tD\td\t0\t-\t-\n", "d is a file in the manifest, a directory in"},
        {head + "file\tX.TXT\ta.txt\t1\t-\t-\nfile\tY.TXT\ta.txt\t1\t-\t-\n", "a.txt is listed twice"},
        {head + "file\tX.TXT\ta.txt\t1\t-\t-\ndir\tX.TXT\td\t-\t-\t-\n", "both become X.TXT"},
    };
    for (const auto& c : cases) {
        kvtest::writeFile(dir.file("m.txt"), c.text);
        const tooltest::RunResult r = kv({"mkimage", dir.file("d.atr"), "--from", top, "--manifest", dir.file("m.txt")});
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.text << r.err;
        EXPECT_FALSE(kvtest::fileExists(dir.file("d.atr"))) << c.text;
    }
    // The manifest names what it lists; the rest follows in name order, and a
    // manifest inside the directory is not copied.
    kvtest::writeFile(top + "/list.txt", head + "dir\tDD\td\t-\tlocked\t-\nfile\tNEW.TXT\ta.txt\t9\t-\t-\n");
    const tooltest::RunResult r = kv({"mkimage", dir.file("d.atr"), "--from", top, "--manifest", top + "/list.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("a.txt has 1 bytes, the manifest says 9"), std::string::npos) << r.err;
    const std::vector<std::string> listed = listing(dir.file("d.atr"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], "DD DL    ");
    EXPECT_EQ(listed[1].rfind("NEW.TXT    1 ", 0), 0u) << listed[1];

    // The volume's name it keeps takes SpartaDOS, unless --label gives another
    // or a format given keeps none (said).
    kvtest::writeFile(dir.file("v.txt"), head + "volume\tGAMES\t-\t-\t-\t-\n");
    const struct {
        std::vector<std::string> args;
        std::string dos, volume, err;
    } named[] = {
        {{}, "SpartaDOS", "GAMES", ""},
        {{"--label", "OTHER"}, "SpartaDOS", "OTHER", ""},
        {{"--format", "mydos-sd"}, "MyDOS", "", "keeps no name of its volume: the manifest's, GAMES, is left out"},
    };
    for (const auto& c : named) {
        std::vector<std::string> args{"mkimage", "-f", dir.file("v.atr"), "--from", top, "--manifest", dir.file("v.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const tooltest::RunResult made = kv(args);
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_NE(made.err.find(c.err), std::string::npos) << made.err;
        const std::vector<Json> info = records(kv({"info", "--json", dir.file("v.atr")}));
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0]["dos"].text, c.dos);
        EXPECT_EQ(info[0]["volume"].text, c.volume);
    }
}

}  // namespace
