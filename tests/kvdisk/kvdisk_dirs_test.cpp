// kvdisk's directory commands and whole trees on every file system that has
// them: a table of mkdir, rmdir, mv, lock, unlock and rm per format, each step
// followed by the checker and the listing read again by a new process; trees
// put in with -r and got back out with -r, equal to the PC tree; and the
// refusals that write nothing (no room, a name there already, no directories).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "kvrun.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/json.h"
#include "tests/support/tempdir.h"

using kvtest::Json;
using kvtest::TempDir;

namespace {

tooltest::RunResult kv(const std::vector<std::string>& args) {
    return kvrun::kvdisk(args);
}

// What ls tells of the directory's entries, by path: "L" locked, "D" a directory.
std::map<std::string, std::string> entries(const std::string& img, const std::string& dir) {
    std::vector<std::string> args{"ls", "--json", img};
    if (!dir.empty()) args.push_back(dir);
    const tooltest::RunResult r = kv(args);
    std::map<std::string, std::string> out;
    std::vector<Json> recs;
    std::string error;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(kvtest::parseJsonLines(r.out, recs, error)) << error;
    for (const Json& rec : recs) {
        if (rec["deleted"].boolean) continue;
        out[rec["path"].text] = std::string(rec["subdir"].boolean ? "D" : "") + (rec["locked"].boolean ? "L" : "");
    }
    return out;
}

// A format's name as a test's: sparta-sd gives spartasd.
std::string testName(const char* format) {
    std::string name;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c != '-') name += *c;
    }
    return name;
}

bool newImage(const std::string& format, const std::string& img) {
    const tooltest::RunResult r = kv({"new", format, img});
    EXPECT_EQ(r.status, 0) << format << ": " << r.err;
    return r.status == 0;
}

struct Step {
    std::vector<std::string> args;  // after the command's name: {img} is the image
    int status;
    std::string dir;                              // the directory listed after it
    std::map<std::string, std::string> listed;  // what it then lists
};

std::vector<std::string> withImage(const std::vector<std::string>& args, const std::string& img) {
    std::vector<std::string> out;
    for (const std::string& a : args) out.push_back(a == "{img}" ? img : a);
    return out;
}

// Two files A.DAT and B.DAT in the main directory to begin with.
const std::map<std::string, std::string> start{{"A.DAT", ""}, {"B.DAT", ""}};

// The steps of a file system with subdirectories.
std::vector<Step> stepsWithDirectories() {
    return {
        {{"mkdir", "{img}", "D"}, 0, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"D", "D"}}},
        {{"mkdir", "{img}", "D/E"}, 0, "D", {{"D/E", "D"}}},
        {{"mkdir", "{img}", "A.DAT"}, 1, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"D", "D"}}},
        {{"put", "{img}", "{pc}", "-d", "D/E"}, 0, "D/E", {{"D/E/F.TXT", ""}}},
        {{"rmdir", "{img}", "D/E"}, 1, "D/E", {{"D/E/F.TXT", ""}}},
        {{"rmdir", "{img}", "D"}, 1, "D", {{"D/E", "D"}}},
        {{"rm", "{img}", "D/E/F.TXT"}, 0, "D/E", {}},
        {{"rmdir", "{img}", "D/E"}, 0, "D", {}},
        {{"mv", "{img}", "D", "B.DAT"}, 1, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"D", "D"}}},
        {{"mv", "{img}", "D", "NEWDIR"}, 0, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"NEWDIR", "D"}}},
        {{"lock", "{img}", "NEWDIR"}, 0, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"NEWDIR", "DL"}}},
        {{"rmdir", "{img}", "NEWDIR"}, 1, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"NEWDIR", "DL"}}},
        {{"unlock", "{img}", "NEWDIR"}, 0, "", {{"A.DAT", ""}, {"B.DAT", ""}, {"NEWDIR", "D"}}},
        {{"rmdir", "{img}", "NEWDIR"}, 0, "", {{"A.DAT", ""}, {"B.DAT", ""}}},
    };
}

// The steps of every file system.
std::vector<Step> stepsOfEvery() {
    return {
        {{"mv", "{img}", "A.DAT", "B.DAT"}, 1, "", {{"A.DAT", ""}, {"B.DAT", ""}}},
        {{"mv", "{img}", "A.DAT", "A-B"}, 1, "", {{"A.DAT", ""}, {"B.DAT", ""}}},
        {{"mv", "{img}", "A.DAT", "c.dat"}, 0, "", {{"B.DAT", ""}, {"C.DAT", ""}}},
        {{"lock", "{img}", "*.DAT"}, 0, "", {{"B.DAT", "L"}, {"C.DAT", "L"}}},
        {{"rm", "{img}", "C.DAT"}, 1, "", {{"B.DAT", "L"}, {"C.DAT", "L"}}},
        {{"mv", "{img}", "C.DAT", "X.DAT"}, 1, "", {{"B.DAT", "L"}, {"C.DAT", "L"}}},
        {{"unlock", "{img}", "B.DAT"}, 0, "", {{"B.DAT", ""}, {"C.DAT", "L"}}},
        {{"rm", "{img}", "B.DAT"}, 0, "", {{"C.DAT", "L"}}},
        {{"rm", "-f", "{img}", "C.DAT"}, 0, "", {}},
    };
}

struct FormatCase {
    const char* format;
    bool directories;
};

class DirectoryCommands : public testing::TestWithParam<FormatCase> {};

// Each step's status, then the checker clean and the directory as a new
// process lists it.
TEST_P(DirectoryCommands, EachStepLeavesTheDiskCleanAndListedAsExpected) {
    const FormatCase& fc = GetParam();
    TempDir dir("korvan-kvdirs");
    const std::string img = dir.file("d.atr");
    ASSERT_TRUE(newImage(fc.format, img));
    kvtest::writeFile(dir.file("a.dat"), std::string(300, 'a'));
    kvtest::writeFile(dir.file("b.dat"), std::string(2000, 'b'));
    kvtest::writeFile(dir.file("f.txt"), "file\n");
    ASSERT_EQ(kv({"put", img, dir.file("a.dat"), dir.file("b.dat")}).status, 0);
    ASSERT_EQ(entries(img, ""), start);
    std::vector<Step> steps = fc.directories ? stepsWithDirectories() : std::vector<Step>{};
    if (!fc.directories) {
        steps.push_back({{"mkdir", "{img}", "D"}, 1, "", start});
        steps.push_back({{"put", "-r", "{img}", dir.path()}, 1, "", start});
    }
    for (const Step& s : stepsOfEvery()) steps.push_back(s);
    for (const Step& s : steps) {
        std::vector<std::string> args = withImage(s.args, img);
        for (std::string& a : args) {
            if (a == "{pc}") a = dir.file("f.txt");
        }
        std::string line = fc.format;
        for (const std::string& a : s.args) line += " " + a;
        const tooltest::RunResult r = kv(args);
        EXPECT_EQ(r.status, s.status) << line << "\n" << r.err;
        const tooltest::RunResult check = kv({"check", img});
        EXPECT_EQ(check.status, 0) << line << "\n" << check.out << check.err;
        EXPECT_EQ(entries(img, s.dir), s.listed) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Kvdisk, DirectoryCommands,
                         testing::Values(FormatCase{"dos2-sd", false}, FormatCase{"dos25-ed", false},
                                         FormatCase{"mydos-sd", true}, FormatCase{"mydos-dd", true},
                                         FormatCase{"sparta-sd", true}, FormatCase{"sparta-dd", true},
                                         FormatCase{"sdx-720", true}),
                         [](const testing::TestParamInfo<FormatCase>& i) { return testName(i.param.format); });

// ---- Whole trees --------------------------------------------------------------------

// A PC tree of 3 levels and 200 files with Atari names: TOP holds 8 files and
// L1A to L1D, each of those 8 files and L2A and L2B, each of those 20 files.
// Lengths run from 0 to 250 bytes, so that the tree fits a single-density disk.
void makeTree(const std::string& top) {
    unsigned n = 0;
    auto files = [&](const std::string& d, unsigned count) {
        mkdir(d.c_str(), 0777);
        for (unsigned i = 0; i < count; ++i, ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03u.DAT", n);
            std::string bytes;
            for (unsigned k = 0; k < n * 37 % 251; ++k) bytes += static_cast<char>((n * 7 + k * 13) & 0xFF);
            kvtest::writeFile(d + "/" + name, bytes);
        }
    };
    files(top, 8);
    for (const char* l1 : {"L1A", "L1B", "L1C", "L1D"}) {
        files(top + "/" + l1, 8);
        for (const char* l2 : {"L2A", "L2B"}) files(top + "/" + l1 + "/" + l2, 20);
    }
    ASSERT_EQ(n, 200u);
}

class WholeTrees : public testing::TestWithParam<const char*> {};

TEST_P(WholeTrees, PutAndGetRecursiveGiveTheTreeBackEqual) {
    TempDir dir("korvan-kvtree");
    const std::string img = dir.file("d.atr");
    ASSERT_TRUE(newImage(GetParam(), img));
    makeTree(dir.file("TOP"));
    const tooltest::RunResult put = kv({"put", "-r", img, dir.file("TOP")});
    ASSERT_EQ(put.status, 0) << put.err;
    const tooltest::RunResult check = kv({"check", img});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    mkdir(dir.file("out").c_str(), 0777);
    const tooltest::RunResult get = kv({"get", "-r", img, "TOP", "-C", dir.file("out")});
    ASSERT_EQ(get.status, 0) << get.err;
    const tooltest::RunResult diff = kvrun::run("/usr/bin/diff", {"-r", dir.file("TOP"), dir.file("out/TOP")});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    // Got again, the tree is there already: refused, nothing written.
    const tooltest::RunResult again = kv({"get", "-r", img, "TOP", "-C", dir.file("out")});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("is there already"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Kvdisk, WholeTrees,
                         testing::Values("mydos-sd", "mydos-dd", "mydos-hd", "sparta-sd", "sparta-dd", "sparta-hd",
                                         "sdx-720", "sdx-512"),
                         [](const testing::TestParamInfo<const char*>& i) { return testName(i.param); });

// A tree refused leaves the image as it was, byte for byte: one that does not
// fit, one whose name the directory has, one where two PC names give one
// Atari name, one with more entries than a MyDOS directory holds, and any on
// Atari DOS 2.x.
TEST(WholeTreesRefused, NothingIsWritten) {
    TempDir dir("korvan-kvtreeno");
    mkdir(dir.file("BIG").c_str(), 0777);
    mkdir(dir.file("BIG/IN").c_str(), 0777);
    for (int i = 0; i < 4; ++i) kvtest::writeFile(dir.file("BIG/IN/F" + std::to_string(i)), std::string(30000, 'x'));
    mkdir(dir.file("CLASH").c_str(), 0777);
    kvtest::writeFile(dir.file("CLASH/a.b"), "1");
    kvtest::writeFile(dir.file("CLASH/A.B"), "2");
    mkdir(dir.file("MANY").c_str(), 0777);
    for (int i = 0; i < 70; ++i) kvtest::writeFile(dir.file("MANY/F" + std::to_string(i)), "m");
    mkdir(dir.file("SMALL").c_str(), 0777);
    kvtest::writeFile(dir.file("SMALL/ONE"), "one");
    struct Case {
        const char* format;
        std::string tree;
        const char* told;
    } cases[] = {
        {"sparta-sd", "BIG", "needs"},
        {"mydos-sd", "BIG", "needs"},
        {"sparta-sd", "CLASH", "both become"},
        {"mydos-dd", "MANY", "a MyDOS directory holds 64"},
        {"sparta-sd", "SMALL", "is there already"},
        {"mydos-dd", "SMALL", "is there already"},
        {"dos25-ed", "SMALL", "no directories within directories"},
    };
    for (const Case& c : cases) {
        const std::string img = dir.file(std::string(c.format) + c.tree + ".atr");
        ASSERT_TRUE(newImage(c.format, img));
        if (std::string(c.told) == "is there already") {
            ASSERT_EQ(kv({"mkdir", img, "SMALL"}).status, 0);
        }
        const std::string before = kvtest::readFile(img);
        const tooltest::RunResult r = kv({"put", "-r", img, dir.file(c.tree)});
        EXPECT_EQ(r.status, 1) << c.format << " " << c.tree;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.format << " " << c.tree << ": " << r.err;
        EXPECT_TRUE(kvtest::readFile(img) == before) << c.format << " " << c.tree << ": the image changed";
    }
}

// ---- The real SpartaDOS X disks -------------------------------------------------

// A SpartaDOS tree read here from the raw sectors, through none of the
// volume's code: each directory from the main one down along its maps, each
// file's bytes as many as its entry says.
class RawSparta {
public:
    explicit RawSparta(const std::string& image) : disk(image.c_str()), bps(disk.GetBPS()) {}
    bool ok() const { return static_cast<bool>(disk); }

    // Every file by its path (DIR/SUB/NAME.EXT), with its bytes.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        const std::string boot = sector(1);
        walk(le(boot, 9, 2), "", 0, out);
        return out;
    }

private:
    std::string sector(unsigned n) {
        std::string b(bps, '\0');
        if (n != 0) {
            EXPECT_EQ(disk.PeekSect(static_cast<ushort>(n), reinterpret_cast<uchar*>(&b[0])), 1) << n;
        }
        return b;
    }
    static unsigned le(const std::string& b, std::size_t at, unsigned width) {
        unsigned v = 0;
        for (unsigned i = 0; i < width; ++i) v |= static_cast<unsigned>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return v;
    }
    std::string chain(unsigned map, std::size_t length) {
        std::string bytes;
        for (unsigned maps = 0; map != 0 && bytes.size() < length && maps < 65536; ++maps) {
            const std::string m = sector(map);
            for (unsigned w = 2; w < bps / 2 && bytes.size() < length; ++w) bytes += sector(le(m, 2 * w, 2));
            map = le(m, 0, 2);
        }
        EXPECT_GE(bytes.size(), length);
        bytes.resize(length);
        return bytes;
    }
    static std::string field(const std::string& b, std::size_t at, std::size_t n) {
        std::string f = b.substr(at, n);
        while (!f.empty() && f.back() == ' ') f.pop_back();
        return f;
    }
    void walk(unsigned map, const std::string& prefix, unsigned depth, std::map<std::string, std::string>& out) {
        ASSERT_LT(depth, 16u) << prefix;
        const std::string header = chain(map, 23);
        const std::string dir = chain(map, le(header, 3, 3));
        for (std::size_t o = 23; o + 23 <= dir.size(); o += 23) {
            const unsigned status = static_cast<unsigned char>(dir[o]);
            if (!(status & 0x08) || (status & 0x10)) continue;
            const std::string ext = field(dir, o + 14, 3);
            const std::string name = prefix + field(dir, o + 6, 8) + (ext.empty() ? "" : "." + ext);
            if (status & 0x20) {
                walk(le(dir, o + 1, 2), name + "/", depth + 1, out);
            } else {
                out[name] = chain(le(dir, o + 1, 2), le(dir, o + 3, 3));
            }
        }
    }

    TAtariDisk disk;
    unsigned bps;
};

// The real SpartaDOS X disks (revision 0x21; 128, 256 and 512-byte sectors,
// subdirectories) check clean and come out whole with get -r: every file of
// every directory, byte for byte as their raw sectors hold it.
TEST(RealSpartaDosX, GetRecursiveCopiesEveryFileOutExactly) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"sdx_720.atr", "sdx_1440_dirs.atr", "FA_with_Docs.ATR", "epi_512.atr"}) {
        TempDir dir("korvan-kvsdx");
        const std::string img = kvtest::sharedFixture(name);
        const tooltest::RunResult check = kv({"check", img});
        EXPECT_EQ(check.status, 0) << name << "\n" << check.out << check.err;
        const tooltest::RunResult get = kv({"get", "-r", img, "*.*", "-C", dir.path()});
        ASSERT_EQ(get.status, 0) << name << "\n" << get.err;
        RawSparta raw(img);
        ASSERT_TRUE(raw.ok()) << name;
        const std::map<std::string, std::string> files = raw.files();
        EXPECT_FALSE(files.empty()) << name;
        for (const auto& f : files) {
            EXPECT_TRUE(kvtest::readFile(dir.file(f.first)) == f.second) << name << ": " << f.first;
        }
        // Nothing else was written.
        const tooltest::RunResult found = kvrun::run("/usr/bin/find", {dir.path(), "-type", "f"});
        EXPECT_EQ(static_cast<std::size_t>(std::count(found.out.begin(), found.out.end(), '\n')), files.size())
            << name << "\n" << found.out;
    }
}

}  // namespace

namespace {

// A disk of no file system that Korvan writes says so, not that it has no
// directories, and is left as it was.
TEST(DirectoryCommandsRefused, ADiskOfNoFileSystemSaysKorvanWritesNoFilesOnIt) {
    TempDir dir("korvan-kvraw");
    const std::string img = dir.file("raw.atr");
    kvtest::writeBytes(img, imgbuild::DiskImage(128, 720).atr());
    mkdir(dir.file("T").c_str(), 0777);
    kvtest::writeFile(dir.file("T/ONE"), "one");
    const std::string before = kvtest::readFile(img);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mkdir", img, "X"}, std::vector<std::string>{"put", "-r", img, dir.file("T")}}) {
        const tooltest::RunResult r = kv(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("Korvan writes no files on this disk"), std::string::npos) << args[0] << ": " << r.err;
    }
    EXPECT_TRUE(kvtest::readFile(img) == before);
}

}  // namespace
