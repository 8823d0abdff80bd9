// kvdisk get, cat, put and rm as a user runs them, and a round trip through a new
// image: new, put a tree of files, ls --json, get, compare, rm, check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "kvrun.h"
#include "tests/convert/envvar.h"
#include "tests/disk/gzipped.h"
#include "tests/disk/writetest.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/protbuilder.h"
#include "tests/tools/basicfile.h"

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::SpartaBuilder;
using kvrun::Row;
using kvtest::TempDir;

namespace {

// One single-density sector of this disk format carries 125 data bytes, so these 250 bytes fill
// exactly two sectors. Several rows count on that: the entry with a wrong length, the looping
// chain and the messages that name 2 sectors.
const std::string gameBytes = kvrun::text(imgbuild::patternBytes(250, 1));
// 300 bytes take three sectors, 125 + 125 + 50, so this file ends inside a sector while the one
// above ends on a boundary.
const std::string dosBytes = kvrun::text(imgbuild::patternBytes(300, 2));
// "HELLO", Atari end of line, "WORLD", end of line.
const std::string atasciiText = "HELLO\x9bWORLD\x9b";

// DOS.SYS locked (slot 0), GAME.COM (slot 1), READ.ME (slot 2, ATASCII text),
// TOOL.COM (slot 3).
AdosBuilder adosDisk() {
    // The order of the calls gives the slot numbers that the builders below pass to setEntry and
    // fileSectors. A file added in front would shift them and also move the sectors that the
    // undelete rows name.
    AdosBuilder b(AdosBuilder::Density::Single);
    // 0x62 is the 0x42 of a plain entry with the lock bit 0x20 added. The rm rows depend on it,
    // since this is the file that is refused without -f.
    b.addFile("DOS", "SYS", kvrun::bytes(dosBytes), 0x62);
    b.addFile("GAME", "COM", kvrun::bytes(gameBytes));
    b.addFile("READ", "ME", kvrun::bytes(atasciiText));
    // The four files take 3 + 2 + 1 + 1 = 7 sectors. The put row for a file that does not fit
    // relies on this sum when it expects 700 free sectors of the 707 that an empty disk of this
    // kind has.
    b.addFile("TOOL", "COM", imgbuild::patternBytes(40, 3));
    return b;
}

// Builds the image anew at each call, with the same bytes. The rows use it twice, once to make the
// disk and once to say what it must still hold after a refused command.
Bytes adosImage() {
    return adosDisk().atr();
}

// A disk menu's title line in slot 4: no first sector, no sectors.
Bytes titled() {
    AdosBuilder b = adosDisk();
    // The arguments after the slot are the flags, the sector count, the first sector, the name and
    // the extension. The flags are those of a normal file, so nothing but the zero count and zero
    // start tells this line from a file.
    b.setEntry(4, 0x42, 0, 0, "========", "===");
    return b.atr();
}

// GAME.COM's entry claims five sectors; its chain holds two.
Bytes shortChain() {
    AdosBuilder b = adosDisk();
    // Rewrites the directory entry alone. The start is taken from the builder, so the chain itself
    // stays good and can be followed for its two sectors; the count of 5 is the single thing that
    // disagrees.
    b.setEntry(1, 0x42, 5, b.fileSectors(1)[0], "GAME", "COM");
    return b.atr();
}

// GAME.COM's second sector links back to its first.
Bytes loopingChain() {
    AdosBuilder b = adosDisk();
    const std::vector<unsigned>& chain = b.fileSectors(1);
    // Points into the builder's own image, so the two writes below land in what atr() then gives
    // back.
    std::uint8_t* last = b.image().sector(chain[1]);
    // Byte 125 of a sector holds the file number in its upper six bits and the top two bits of the
    // next sector's number below them; byte 126 holds the low eight. With files laid from sector 4
    // on, GAME.COM has sectors 7 and 8, so sector 8 gets 1 << 2 | 0 = 4 here and 7 in the next
    // byte. The file number stays right, which leaves the loop itself as the thing to be noticed.
    last[125] = static_cast<std::uint8_t>(1 << 2 | chain[0] >> 8);
    last[126] = static_cast<std::uint8_t>(chain[0] & 0xFF);
    return b.atr();
}

// An entry whose stored name would climb out of the output folder.
Bytes climbingName() {
    AdosBuilder b(AdosBuilder::Density::Single);
    // The file goes in under a plain name first, so that its sectors and chain are laid out as
    // usual; the entry is then written over with the name under test.
    b.addFile("X", "", kvrun::bytes(gameBytes));
    // The count of 2 matches the 250 bytes, so the name is all that is odd about this entry and
    // the extraction has no other reason to complain.
    b.setEntry(0, 0x42, 2, b.fileSectors(0)[0], "../X", "");
    return b.atr();
}

// Two entries whose names give one PC name (A/B.C and A_B.C), and one whose
// name holds a terminal's controls.
Bytes clashingNames() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("X", "", kvrun::bytes(gameBytes));
    b.addFile("Y", "", kvrun::bytes(atasciiText));
    b.addFile("Z", "", imgbuild::patternBytes(40, 3));
    // The slot order matters: A/B.C comes first and takes the PC name A_B.C, so the file really
    // stored as A_B.C in slot 1 is the one that must find another name.
    b.setEntry(0, 0x42, 2, b.fileSectors(0)[0], "A/B", "C");
    b.setEntry(1, 0x42, 1, b.fileSectors(1)[0], "A_B", "C");
    // Line feed, carriage return, bell and escape each have to become an underscore: the name
    // turns into NL_X_Y_ and the extension into _[2. The name is seven characters and the
    // extension three, so both fit the entry's 8 + 3.
    b.setEntry(2, 0x42, 1, b.fileSectors(2)[0], "NL\nX\rY\a", "\x1B[2");
    return b.atr();
}

// Main: UTILS with TOOL.COM and an empty DEEP; README.TXT.
SpartaBuilder spartaDisk() {
    SpartaBuilder b(128, 720, "MYDISK");
    // addDir returns the handle under which later calls put things into that directory, so UTILS
    // has to be made before TOOL.COM and DEEP.
    int utils = b.addDir(SpartaBuilder::mainDir, "UTILS");
    b.addFile(utils, "TOOL", "COM", kvrun::bytes(gameBytes));
    b.addFile(SpartaBuilder::mainDir, "README", "TXT", kvrun::bytes(atasciiText));
    b.addDir(utils, "DEEP");
    return b;
}

// build() lays the tree out as a disk image and atr() turns that into the bytes of an image file.
// spartaUnreadableMain stops between the two, to change a sector.
Bytes spartaImage() {
    return spartaDisk().build().atr();
}

// The main directory's first map names a data sector past the image's end: its
// header cannot be read.
Bytes spartaUnreadableMain() {
    imgbuild::DiskImage img = spartaDisk().build();
    // Bytes 9 and 10 of the boot sector name the main directory's first sector map, which is
    // sector 5 here, as the error the put row expects says. In a map, bytes 0 to 3 link to the
    // next and previous maps, so offset 4 is the first data sector. 0xFFFF lies far beyond the
    // disk's 720 sectors.
    img.setLe16(img.le16(1, 9), 4, 0xFFFF);
    return img.atr();
}

// A BASIC program, 10 PRINT "HI":GOTO 10, and a binary load file with a run vector.
const std::string basicProgram =
    basictest::Program()
        .line(10, {{basictest::st::kPrint, basictest::str("HI") + basictest::b({basictest::op::kColon})},
                   {basictest::st::kGoto, basictest::num(10) + basictest::b({basictest::op::kEol})}})
        .file();
// The length is given because the bytes contain zeros, at which a string made from the literal
// alone would end. After the FF FF mark comes a segment for $3000-$3001 with two bytes, then one
// for $02E0-$02E1 whose data is $3000, the run address. The first segment's header stands at
// offset 2, and 2 + 4 + 2 = 8 is where the second starts, as the map in catRows lists them.
const std::string loadFile = std::string("\xFF\xFF\x00\x30\x01\x30\x60\xEA\xE0\x02\xE1\x02\x00\x30", 14);

// Both files are put in as raw bytes: the converters named in catRows must make text from exactly
// what the disk stores.
Bytes programsImage() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("HELLO", "BAS", kvrun::bytes(basicProgram));
    b.addFile("GAME", "XEX", kvrun::bytes(loadFile));
    return b.atr();
}

// What kvdisk says of the image after a row: a file's bytes and the checker's word.
std::string cat(const TempDir& dir, const std::string& name) {
    // Gives standard output alone and drops the status and the messages. A name that is not on the
    // disk therefore yields an empty string, which some checks use to show that a file did not
    // land in the main directory. Where the absence of a file is the point, the checks ask for
    // status 1 instead.
    return kvrun::kvdisk({"cat", dir.file("d.atr"), name}).out;
}

// Compares the checker's whole output, so a disk with a mere remark in place of the word clean
// fails as well. It runs as a new process and so sees what the command before it left in the image
// file, not what that command held in memory.
void expectClean(const TempDir& dir) {
    const tooltest::RunResult r = kvrun::kvdisk({"check", dir.file("d.atr")});
    EXPECT_EQ(r.out, dir.file("d.atr") + ": clean\n");
    EXPECT_EQ(r.status, 0);
}

// Returns a check to be run later, after the command. The name and bytes are captured by value
// because the arguments are gone by then.
auto fileHolds(const std::string& name, const std::string& bytes) {
    return [name, bytes](const TempDir& dir) {
        // The existence test comes first, so that a file never written is reported as missing and
        // not as one with wrong bytes. ASSERT_TRUE leaves just this closure; a check that calls
        // several of these goes on with the next.
        ASSERT_TRUE(kvtest::fileExists(dir.file(name))) << name;
        EXPECT_EQ(kvtest::readFile(dir.file(name)), bytes) << name;
    };
}

auto noFile(const std::string& name) {
    return [name](const TempDir& dir) { EXPECT_FALSE(kvtest::fileExists(dir.file(name))) << name; };
}

// Takes the function that builds the image, not its bytes, and builds the expected image when the
// check runs. Every byte is compared, directory and free sectors included. The comparison sits
// inside EXPECT_TRUE so that a failure does not print two whole images.
auto imageUnchanged(std::function<Bytes()> image) {
    return [image](const TempDir& dir) { EXPECT_TRUE(kvtest::readBytes(dir.file("d.atr")) == image()); };
}

// One fixture serves all the tables below. Each table is instantiated under a prefix of its own,
// such as Get or Put, which keeps the test names apart and lets a single table be run by a filter.
class KvdiskFiles : public testing::TestWithParam<Row> {};

TEST_P(KvdiskFiles, Behaves) {
    // Everything a test does is in its row, so a new case needs a row and no new test body.
    kvrun::RunRow(GetParam());
}

// A name that ends in a slash stands for a directory to be made, and its content is left empty.
// The rows that extract into out need it, since get refuses an output folder that is not there.
const std::pair<std::string, std::string> outDir{"out/", ""};

std::vector<Row> getRows() {
    // A row gives its title, the image's builder, the arguments, then the expected output,
    // messages and status, the image's file name, the PC files laid out beforehand, a check and a
    // last preparation before the command. Trailing parts may be left out. {img} and {dir} stand
    // for the image's path and the test's directory, in the arguments and in the expected text
    // alike.
    return {
        kvrun::Quiet("a mask extracts the files it names and no other", adosImage,
                     {"get", "{img}", "*.COM", "-C", "{dir}/out"}, {outDir},
                     [](const TempDir& d) {
                         // fileHolds and noFile return checks, so each is called at once with the
                         // directory. DOS.SYS, which the mask does not match, shows that the other
                         // files were left out.
                         fileHolds("out/GAME.COM", gameBytes)(d);
                         fileHolds("out/TOOL.COM", kvrun::text(imgbuild::patternBytes(40, 3)))(d);
                         noFile("out/DOS.SYS")(d);
                     }),
        kvrun::Quiet("names match in either case", adosImage, {"get", "{img}", "game.com", "--directory={dir}"}, {},
                     fileHolds("GAME.COM", gameBytes)),
        kvrun::Quiet("a file of a subdirectory is named by its path", spartaImage,
                     {"get", "{img}", "UTILS/TOOL.COM", "-C{dir}"}, {}, fileHolds("TOOL.COM", gameBytes)),
        kvrun::Quiet("a mask passes subdirectories by", spartaImage, {"get", "{img}", "*.*", "-C", "{dir}/out"},
                     {outDir},
                     [](const TempDir& d) {
                         fileHolds("out/README.TXT", atasciiText)(d);
                         // UTILS matches *.* as a name, so its absence shows that the directory
                         // was skipped and not turned into an empty file or a folder.
                         noFile("out/UTILS")(d);
                     }),
        kvrun::Quiet("a mask passes title lines by", titled, {"get", "{img}", "*.*", "-C", "{dir}/out"}, {outDir},
                     [](const TempDir& d) {
                         fileHolds("out/GAME.COM", gameBytes)(d);
                         // The title line's own name must not appear even as an empty file, which
                         // is what a zero start and zero length would otherwise suggest.
                         noFile("out/========.===")(d);
                     }),
        {"a title line named as a file is not extracted",
         titled,
         {"get", "{img}", "========.===", "-C", "{dir}"},
         "",
         "kvdisk: {img}: ========.=== is a title line, not a file\n",
         1},
        {"a subdirectory named as a file is not extracted",
         spartaImage,
         {"get", "{img}", "UTILS", "-C", "{dir}"},
         "",
         "kvdisk: {img}: UTILS is a directory\n",
         1},
        {"a name that names no file",
         adosImage,
         {"get", "{img}", "NONE.COM", "-C", "{dir}"},
         "",
         "kvdisk: {img}: no file NONE.COM\n",
         1},
        {"a chain shorter than its entry says keeps what was read and fails",
         shortChain,
         {"get", "{img}", "GAME.COM", "-C", "{dir}"},
         "",
         "kvdisk: {img}: GAME.COM: its chain holds 2 sectors, its entry says 5\n",
         1,
         "d.atr",
         {},
         fileHolds("GAME.COM", gameBytes)},
        {"a chain that loops leaves no file",
         loopingChain,
         {"get", "{img}", "GAME.COM", "-C", "{dir}"},
         "",
         "kvdisk: {img}: GAME.COM cannot be read whole: a sector of it cannot be read, or its chain leads nowhere\n",
         1,
         "d.atr",
         {},
         noFile("GAME.COM")},
        {"an existing PC file is kept without -f",
         adosImage,
         {"get", "{img}", "GAME.COM", "-C", "{dir}"},
         "",
         "kvdisk: {dir}/GAME.COM already exists (-f replaces it)\n",
         1,
         "d.atr",
         {{"GAME.COM", "keep"}},
         fileHolds("GAME.COM", "keep")},
        kvrun::Quiet("-f replaces an existing PC file", adosImage, {"get", "-f", "{img}", "GAME.COM", "-C", "{dir}"},
                     {{"GAME.COM", "keep"}}, fileHolds("GAME.COM", gameBytes)),
        {"-f replaces a link of the output's name, never the file it leads to",
         adosImage,
         {"get", "-f", "{img}", "GAME.COM", "-C", "{dir}"},
         "",
         "",
         0,
         "d.atr",
         {{"victim", "keep"}},
         [](const TempDir& d) {
             struct stat st;
             // lstat looks at the name itself. stat would follow a link to victim, find a regular
             // file there and pass even if the link were still in place.
             ASSERT_EQ(lstat(d.file("GAME.COM").c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own in the link's place";
             fileHolds("GAME.COM", gameBytes)(d);
             // The bytes of victim are compared too: writing through the link would leave GAME.COM
             // readable with the right content but destroy this file.
             fileHolds("victim", "keep")(d);
         },
         [](const TempDir& d) { ASSERT_EQ(symlink("victim", d.file("GAME.COM").c_str()), 0); }},
        kvrun::Quiet("a stored name becomes one safe PC name inside the output folder", climbingName,
                     {"get", "{img}", "*.*", "-C", "{dir}/out"}, {outDir},
                     [](const TempDir& d) {
                         // The slash becomes an underscore and the dots stay, which makes one
                         // plain name inside out. Had the path been followed, out/../X would have
                         // put the file next to out, and the next line looks for it there.
                         fileHolds("out/.._X", gameBytes)(d);
                         noFile("X")(d);
                     }),
        {"two files of one PC name: the second gets a name of its own, said, and nothing is written twice",
         clashingNames,
         {"get", "-f", "{img}", "*.*", "-C", "{dir}"},
         "",
         "kvdisk: {img}: A_B.C has the PC name of A/B.C, written already: written as {dir}/A_B~2.C\n",
         0,
         "d.atr",
         {},
         [](const TempDir& d) {
             // The first file in slot order keeps the plain name although -f is given: -f replaces
             // what was there before the command, not what the same command has just written. The
             // second gets ~2 in front of its extension, and the command still ends with status 0.
             fileHolds("A_B.C", gameBytes)(d);
             fileHolds("A_B~2.C", atasciiText)(d);
             fileHolds("NL_X_Y_._[2", kvrun::text(imgbuild::patternBytes(40, 3)))(d);
         }},
        {"an output folder that is not there",
         adosImage,
         {"get", "{img}", "GAME.COM", "-C", "{dir}/none"},
         "",
         "kvdisk: {dir}/none: no such directory\n",
         1},
        kvrun::Quiet("a converter from the converter directory makes the file", adosImage,
                     {"get", "{img}", "READ.ME", "-C", "{dir}", "--convert", "atascii-utf8"}, {},
                     fileHolds("READ.ME", "HELLO\nWORLD\n")),
        {"a converter that fails fails the extraction",
         adosImage,
         {"get", "{img}", "READ.ME", "-C", "{dir}", "--convert", "/bin/false"},
         "",
         "kvdisk: /bin/false ended with status 1\n",
         1,
         "d.atr",
         {},
         noFile("READ.ME")},
        {"a converter that is not there",
         adosImage,
         {"get", "{img}", "READ.ME", "--convert", "{dir}/nope"},
         "",
         "kvdisk: {dir}/nope: no converter program there\n",
         1},
    };
}

INSTANTIATE_TEST_SUITE_P(Get, KvdiskFiles, testing::ValuesIn(getRows()), kvrun::RowTestName);

std::vector<Row> catRows() {
    // Output is compared exactly, so anything added between two files or after the last would
    // fail. In the row with a missing name, NONE stands first, which shows that the command goes
    // on to GAME.COM and still ends with status 1.
    return {
        {"a file goes to standard output byte for byte", adosImage, {"cat", "{img}", "GAME.COM"}, gameBytes, "", 0},
        {"files follow one another", adosImage, {"cat", "{img}", "GAME.COM", "DOS.SYS"}, gameBytes + dosBytes, "", 0},
        {"a SpartaDOS file of a subdirectory", spartaImage, {"cat", "{img}", "UTILS/TOOL.COM"}, gameBytes, "", 0},
        {"through a converter",
         spartaImage,
         {"cat", "{img}", "README.TXT", "--convert", "atascii-utf8"},
         "HELLO\nWORLD\n",
         "",
         0},
        {"a BASIC program as its listing",
         programsImage,
         {"cat", "{img}", "HELLO.BAS", "--convert", "basic-list"},
         "10 PRINT \"HI\":GOTO 10\n",
         "",
         0},
        {"a binary load file as its map",
         programsImage,
         {"cat", "{img}", "GAME.XEX", "--convert", "xex-map"},
         "Binary load file, 14 bytes, 2 segments\n\n"
         "Segment  Offset  Start  End    Length\n"
         "      1       2  $3000  $3001       2\n"
         "      2       8  $02E0  $02E1       2  RUN $3000\n"
         "\nRUN   $3000\nINIT  none\n\nBrakken finds nothing wrong with it.\n",
         "",
         0},
        {"one file missing of two fails after the other",
         adosImage,
         {"cat", "{img}", "NONE", "GAME.COM"},
         gameBytes,
         "kvdisk: {img}: no file NONE\n",
         1},
    };
}

INSTANTIATE_TEST_SUITE_P(Cat, KvdiskFiles, testing::ValuesIn(catRows()), kvrun::RowTestName);

// A converter that gives back, as its output, the output name it was handed, the
// mode of the directory that holds that name and what the directory held when the
// converter started, one a line.
const char* const outputDirRecorder =
    "#!/bin/sh\n"
    "dir=$(dirname \"$2\")\n"
    "held=$(ls -A \"$dir\")\n"
    "printf '%s\\n%s\\n%s\\n' \"$2\" \"$(stat -c %a \"$dir\")\" \"$held\" >\"$2\"\n";

// The temporary directory may be shared (mode 1777): another user could put a link
// at a name the converter is to write. The name lies in a directory of its own
// inside it, made afresh for each run, its owner's alone, and gone afterwards.
TEST(KvdiskCatConvert, TheConvertersOutputLiesInAPrivateDirectory) {
    // The image and the recorder lie in one directory and TMPDIR points to another, so that
    // whatever turns up in the second was put there by the command.
    TempDir dir("korvan-kvdisk");
    TempDir shared("korvan-shared");
    // The mode is set by chmod because the mode given when a directory is made is cut by the
    // umask.
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    // Has to be set before kvdisk is started, since a child process takes over the environment as
    // it is at that moment.
    EnvVar tmpdir("TMPDIR", shared.path());
    kvtest::writeBytes(dir.file("d.atr"), adosImage());
    kvtest::writeFile(dir.file("recorder"), outputDirRecorder);
    ASSERT_EQ(chmod(dir.file("recorder").c_str(), 0755), 0);
    std::vector<std::string> outputDirs;
    // Two runs are needed to tell a directory made afresh from one with a fixed name that is
    // removed and made again.
    for (int run = 0; run < 2; ++run) {
        const tooltest::RunResult r =
            kvrun::kvdisk({"cat", dir.file("d.atr"), "READ.ME", "--convert", dir.file("recorder")});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        // The recorder wrote its three facts to the output file, and cat passed that file on, so
        // they arrive here on standard output.
        std::istringstream lines(r.out);
        std::string output, mode, held;
        std::getline(lines, output);
        std::getline(lines, mode);
        // The recorder lists the directory before its printf opens the output file, so the line is
        // empty if the converter found nothing there. If there were several names, the first would
        // be on this line and the check would still fail.
        std::getline(lines, held);
        const std::string outputDir = output.substr(0, output.rfind('/'));
        // Cutting one more component off must give the shared directory itself: the output lies
        // exactly one level down, as in TMPDIR/made/name, and not directly in the shared
        // directory.
        EXPECT_EQ(outputDir.substr(0, outputDir.rfind('/')), shared.path()) << output;
        // stat prints the mode in octal without a leading zero, so 700 means that neither the
        // group nor others can list, enter or write the directory.
        EXPECT_EQ(mode, "700") << output;
        EXPECT_EQ(held, "") << output;
        // Asked after kvdisk has ended, so a directory still there would have been left behind.
        EXPECT_FALSE(kvtest::fileExists(outputDir)) << output;
        outputDirs.push_back(outputDir);
    }
    EXPECT_NE(outputDirs[0], outputDirs[1]);
    // Looks at the whole shared directory, which also catches leftovers under names that the
    // recorder never saw.
    EXPECT_TRUE(kvtest::temporariesIn(shared.path()).empty());
}

// Used as a row's last preparation: the image has to be written before its write permission is
// taken away. The Error 13 in the expected messages is the system's number for permission denied.
// Mode bits of this kind do not hold back root.
void makeReadOnly(const TempDir& d) {
    chmod(d.file("d.atr").c_str(), 0444);
}

std::vector<Row> putRows() {
    // Lower case on the PC side, while the checks ask for HELLO.TXT: the copy in has to give the
    // name its Atari form.
    const std::pair<std::string, std::string> hello{"hello.txt", "Hello"};
    // In the last row, 100000 bytes at 125 to a sector need 800 sectors, against the 700 that the
    // four files leave, and the unchanged image shows that no part was written before the room was
    // found lacking. The FIFO of another row has no writer, so a plain open for reading would wait
    // for ever.
    return {
        kvrun::Quiet("a file is copied in under its own name", adosImage, {"put", "{img}", "{dir}/hello.txt"}, {hello},
                     [](const TempDir& d) {
                         EXPECT_EQ(cat(d, "HELLO.TXT"), "Hello");
                         expectClean(d);
                     }),
        {"a file of the same name is kept without -f",
         adosImage,
         {"put", "{img}", "{dir}/game.com"},
         "",
         "kvdisk: File game.com already exists on the disk. Do you want to overwrite it ? No (-f answers Yes)\n",
         1,
         "d.atr",
         {{"game.com", "new"}},
         imageUnchanged(adosImage)},
        kvrun::Quiet("-f replaces a file of the same name", adosImage, {"put", "{img}", "{dir}/game.com", "-f"},
                     {{"game.com", "new"}},
                     [](const TempDir& d) {
                         // The new content is three bytes where two full sectors were. The check
                         // after it would find sectors of the old chain that were neither freed
                         // nor used.
                         EXPECT_EQ(cat(d, "GAME.COM"), "new");
                         expectClean(d);
                     }),
        kvrun::Quiet("--as names the file on the disk", spartaImage,
                     {"put", "{img}", "{dir}/hello.txt", "--as", "note.doc"}, {hello},
                     [](const TempDir& d) {
                         EXPECT_EQ(cat(d, "NOTE.DOC"), "Hello");
                         expectClean(d);
                     }),
        kvrun::Quiet("a directory puts its files and not its subdirectories", adosImage, {"put", "{img}", "{dir}/tree"},
                     {{"tree/", ""}, {"tree/a.txt", "A"}, {"tree/b.bin", "BB"}, {"tree/sub/", ""}, {"tree/sub/c", "C"}},
                     [](const TempDir& d) {
                         EXPECT_EQ(cat(d, "A.TXT"), "A");
                         EXPECT_EQ(cat(d, "B.BIN"), "BB");
                         // The status is asked here, since an empty output alone would not tell a
                         // missing C from an empty one. The file lies in tree/sub, which put
                         // without -r must leave out.
                         EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "C"}).status, 1);
                         expectClean(d);
                     }),
        kvrun::Quiet("-d copies into a SpartaDOS subdirectory", spartaImage,
                     {"put", "{img}", "-d", "UTILS/DEEP", "{dir}/hello.txt"}, {hello},
                     [](const TempDir& d) {
                         EXPECT_EQ(cat(d, "UTILS/DEEP/HELLO.TXT"), "Hello");
                         // The same name in the main directory must give nothing: a copy that
                         // ignored -d would pass the line above only if the path were ignored too.
                         EXPECT_EQ(cat(d, "HELLO.TXT"), "");
                         expectClean(d);
                     }),
        {"a read-only image is refused and left alone",
         adosImage,
         {"put", "{img}", "{dir}/hello.txt"},
         "",
         "kvdisk: Error 13: Cannot write image file {img}\n",
         1,
         "d.atr",
         {hello},
         imageUnchanged(adosImage),
         makeReadOnly},
        {"a FIFO is refused, not waited on",
         adosImage,
         {"put", "{img}", "{dir}/fifo"},
         "",
         "kvdisk: {dir}/fifo: neither a regular file nor a directory\n",
         1,
         "d.atr",
         {},
         imageUnchanged(adosImage),
         [](const TempDir& d) { mkfifo(d.file("fifo").c_str(), 0644); }},
        {"a missing PC file fails and the others are copied",
         adosImage,
         {"put", "{img}", "{dir}/none", "{dir}/hello.txt"},
         "",
         "kvdisk: {dir}/none: no such file\n",
         1,
         "d.atr",
         {hello},
         [](const TempDir& d) { EXPECT_EQ(cat(d, "HELLO.TXT"), "Hello"); }},
        {"a SpartaDOS main directory that cannot be read says why",
         spartaUnreadableMain,
         {"put", "{img}", "{dir}/hello.txt"},
         "",
         "kvdisk: The directory MAIN cannot be read (its sector map 5): nothing is copied\n",
         1,
         "d.atr",
         {hello},
         imageUnchanged(spartaUnreadableMain)},
        {"--as names one file only",
         adosImage,
         {"put", "{img}", "{dir}/a", "{dir}/b", "--as", "X"},
         "",
         "kvdisk: put: --as names one file, not several\n",
         2},
        {"a file that does not fit is refused, naming the room, and nothing of it is written",
         adosImage,
         {"put", "{img}", "{dir}/big"},
         "",
         "kvdisk: big needs 800 sectors, 700 are free\n",
         1,
         "d.atr",
         {{"big", kvrun::text(imgbuild::patternBytes(100000))}},
         imageUnchanged(adosImage)},
    };
}

INSTANTIATE_TEST_SUITE_P(Put, KvdiskFiles, testing::ValuesIn(putRows()), kvrun::RowTestName);

std::vector<Row> rmRows() {
    // The refusals compare the image byte for byte, while the deletions read it back and run the
    // checker. On a read-only image two messages are expected in this order: first why the image
    // cannot be written, then the file it concerned.
    return {
        kvrun::Quiet("a mask deletes what it names", adosImage, {"rm", "{img}", "*.COM"}, {},
                     [](const TempDir& d) {
                         EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "GAME.COM"}).status, 1);
                         // READ.ME is outside the mask and must still read whole, so freeing the
                         // sectors of its neighbours on both sides did not touch it.
                         EXPECT_EQ(cat(d, "READ.ME"), atasciiText);
                         expectClean(d);
                     }),
        {"a locked file stays without -f",
         adosImage,
         {"rm", "{img}", "DOS.SYS"},
         "",
         "kvdisk: {img}: DOS.SYS is locked (-f deletes it)\n",
         1,
         "d.atr",
         {},
         imageUnchanged(adosImage)},
        kvrun::Quiet("-f deletes a locked file", adosImage, {"rm", "-f", "{img}", "DOS.SYS"}, {},
                     [](const TempDir& d) {
                         EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "DOS.SYS"}).status, 1);
                         expectClean(d);
                     }),
        {"a name that names no file", adosImage, {"rm", "{img}", "NONE"}, "", "kvdisk: {img}: no file NONE\n", 1},
        kvrun::Quiet("an empty SpartaDOS directory is deleted", spartaImage, {"rm", "{img}", "UTILS/DEEP"}, {},
                     [](const TempDir& d) {
                         // Deleting a directory is checked with ls by its path, which must fail
                         // once the entry is gone; cat would refuse a directory in any case.
                         EXPECT_EQ(kvrun::kvdisk({"ls", d.file("d.atr"), "UTILS/DEEP"}).status, 1);
                         expectClean(d);
                     }),
        {"a SpartaDOS directory that holds a file stays",
         spartaImage,
         {"rm", "{img}", "UTILS"},
         "",
         "kvdisk: {img}: UTILS cannot be deleted (a directory is deleted only when it is empty)\n",
         1,
         "d.atr",
         {},
         imageUnchanged(spartaImage)},
        kvrun::Quiet("a SpartaDOS file of a subdirectory", spartaImage, {"rm", "{img}", "UTILS/TOOL.COM"}, {},
                     [](const TempDir& d) {
                         EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "UTILS/TOOL.COM"}).status, 1);
                         expectClean(d);
                     }),
        {"a read-only image is refused",
         adosImage,
         {"rm", "{img}", "GAME.COM"},
         "",
         "kvdisk: Error 13: Cannot write image file {img}\n"
         "kvdisk: {img}: GAME.COM cannot be deleted\n",
         1,
         "d.atr",
         {},
         imageUnchanged(adosImage),
         makeReadOnly},
        {"an ATX image is never written",
         [] { return imgbuild::AtxBuilder(adosDisk().image()).build(); },
         {"rm", "{img}", "GAME.COM"},
         "",
         "kvdisk: ATX images are read, never written; an ATR image made of this one (Copy disk, kvdisk convert) "
         "can be.\n"
         "kvdisk: {img}: GAME.COM cannot be deleted\n",
         1,
         "d.atx",
         {},
         [](const TempDir& d) {
             // This image is called d.atx, and imageUnchanged reads d.atr, so the row compares its
             // own file with an image built again.
             EXPECT_TRUE(kvtest::readBytes(d.file("d.atx")) == imgbuild::AtxBuilder(adosDisk().image()).build());
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Rm, KvdiskFiles, testing::ValuesIn(rmRows()), kvrun::RowTestName);

// The disk of adosDisk with OLD.TXT deleted whole (slot 4), GAME.COM deleted
// while a file of that name is there (slot 5), and PART.DAT deleted, its
// third sector since given to another file (slot 6: a link of another file
// number ends what is its own there).
Bytes withDeleted() {
    AdosBuilder b = adosDisk();
    // 400 bytes take four sectors. With 7 sectors of live files laid from sector 4 on, these are
    // 11 to 14; the deleted GAME.COM follows in 15 and 16, and PART.DAT in 17 to 20.
    b.addDeleted("OLD", "TXT", imgbuild::patternBytes(400, 5));
    b.addDeleted("GAME", "COM", imgbuild::patternBytes(200, 6));
    const int part = b.addDeleted("PART", "DAT", imgbuild::patternBytes(500, 7));
    // Writes file number 9 into the third sector, 19, where PART.DAT's own number is its slot, 6.
    // Following the chain from 17, the first two sectors still carry 6 and the third does not, so
    // 2 sectors or 250 bytes can come back. The entry and the data bytes stay as they were, which
    // leaves the link as the sole sign.
    b.image().sector(b.fileSectors(part)[2])[125] = 9 << 2;
    return b.atr();
}

std::vector<Row> undeleteRows() {
    // Shared by the rows in which PART.DAT is refused. {img} is filled in later, as in the other
    // expected texts.
    const std::string part = "kvdisk: {img}: PART.DAT cannot come back: later files took some of its sectors; only its "
                             "first 2 are still its own (--partial gives that back)\n";
    return {
        kvrun::Quiet("a whole deleted file comes back under its name", withDeleted, {"undelete", "{img}", "OLD.TXT"},
                     {},
                     [](const TempDir& d) {
                         // All 400 bytes are compared, so the chain must be followed to its last,
                         // partly filled sector.
                         EXPECT_EQ(cat(d, "OLD.TXT"), kvrun::text(imgbuild::patternBytes(400, 5)));
                         expectClean(d);
                     }),
        {"a name that a file has now gives the lowest number free",
         withDeleted,
         {"undelete", "{img}", "GAME.COM"},
         "gave back GAME.COM as GAME1.COM (its name is another file's)\n",
         "",
         0,
         "d.atr",
         {},
         [](const TempDir& d) {
             EXPECT_EQ(cat(d, "GAME1.COM"), kvrun::text(imgbuild::patternBytes(200, 6)));
             // The live GAME.COM must keep its own bytes: the deleted file gets a new name and
             // does not replace it.
             EXPECT_EQ(cat(d, "GAME.COM"), gameBytes);
             expectClean(d);
         }},
        {"a file partly taken stays without --partial, the others come back",
         withDeleted,
         {"undelete", "{img}", "*.*"},
         "gave back GAME.COM as GAME1.COM (its name is another file's)\n",
         part,
         1,
         "d.atr",
         {},
         [](const TempDir& d) {
             EXPECT_EQ(cat(d, "OLD.TXT"), kvrun::text(imgbuild::patternBytes(400, 5)));
             // PART.DAT must still be a deleted file after the refusal, though the same command
             // gave back the other two and ends with status 1.
             EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "PART.DAT"}).status, 1);
             expectClean(d);
         }},
        {"--partial gives back what is left",
         withDeleted,
         {"undelete", "{img}", "PART.DAT", "--partial", "--json"},
         "{\"image\":\"{img}\",\"path\":\"PART.DAT\",\"name\":\"PART.DAT\",\"renamed\":false,"
         "\"recovery\":{\"state\":\"partial\",\"sectors\":2,\"length\":2},\"sectors\":[[18,18],[360,361]],"
         "\"dry_run\":false,\"error\":null}\n",
         "",
         0,
         "d.atr",
         {},
         [](const TempDir& d) {
             // 250 bytes are the two sectors of 125 that are left; the comparison takes the
             // pattern of 250 bytes to be the start of that of 500. In the JSON above, sector 18
             // is the last one kept, whose link has to end the file now, and 360 and 361 are the
             // sector map and the directory. The dry run for a whole file names just the latter
             // two, as its chain needs no change.
             EXPECT_EQ(cat(d, "PART.DAT"), kvrun::text(imgbuild::patternBytes(250, 7)));
             expectClean(d);
         }},
        {"a dry run says what it would write and writes nothing",
         withDeleted,
         {"undelete", "-n", "{img}", "OLD.TXT"},
         "would give back OLD.TXT (sectors 360-361)\n",
         "",
         0,
         "d.atr",
         {},
         imageUnchanged(withDeleted)},
        {"a name that names no deleted file", withDeleted, {"undelete", "{img}", "READ.ME"}, "",
         "kvdisk: {img}: no deleted file READ.ME\n", 1},
        {"a read-only image is refused once",
         withDeleted,
         {"undelete", "{img}", "*.*"},
         "",
         "kvdisk: Error 13: Cannot write image file {img}\n",
         1,
         "d.atr",
         {},
         imageUnchanged(withDeleted),
         makeReadOnly},
    };
}

INSTANTIATE_TEST_SUITE_P(Undelete, KvdiskFiles, testing::ValuesIn(undeleteRows()), kvrun::RowTestName);

// ---- MyDOS and DOS 2.5 ----------------------------------------------------------------

// Main: UTILS with TOOL.COM and an empty DEEP, README.TXT; 1040 sectors, so
// that files have 16-bit links.
Bytes mydosImage() {
    // Of the 1040 sectors the listing gives 1008 as free. The 32 others are 8 for each of the two
    // subdirectories, 3 for the two files and 13 that the file system keeps for itself.
    imgbuild::MydosBuilder b(128, 1040);
    // Subdirectories take a run of 8 sectors, apart from the files: DEEP is listed at 179 with
    // length 8, while TOOL.COM starts at 4 although UTILS was made before it.
    const int utils = b.addDir(imgbuild::MydosBuilder::root, "UTILS");
    b.addFile(utils, "TOOL", "COM", kvrun::bytes(gameBytes));
    b.addFile(imgbuild::MydosBuilder::root, "README", "TXT", kvrun::bytes(atasciiText));
    b.addDir(utils, "DEEP");
    return b.atr();
}

// A DOS 2.5 disk whose file CROSS.DAT runs from sector 719 into 721: closed
// with the flags 0x03, which hide it from DOS 2.0.
Bytes dos25Crossing() {
    AdosBuilder b(AdosBuilder::Density::Enhanced);
    imgbuild::DiskImage img = writetest::dos25Image(b);
    // The device works on its own copy of the sectors, so what the disk code writes has to be
    // brought back into img below.
    auto dev = writetest::deviceOf(img);
    // Kept because the device is moved into the disk object in the block. The pointer is good just
    // as long as that object lives, which is why the sectors are copied back before the block
    // closes.
    TMemoryDevice* medium = dev.get();
    {
        writetest::Answers answers;
        TAtariDisk d(std::move(dev), "memory");
        writetest::PcDir pc;
        // Below sector 720 the files can use 4 to 359 and 369 to 719, 356 + 351 = 707 sectors.
        // This file takes 705 of them and leaves two, so the next one, five sectors long, has to
        // go on above 719.
        pc.put("big.dat", imgbuild::patternBytes(705 * 125, 1));
        pc.put("cross.dat", imgbuild::patternBytes(5 * 125, 2));
        d.CopyInFile(pc.path("big.dat").c_str());
        d.CopyInFile(pc.path("cross.dat").c_str());
        // Sectors are counted from 1, so the last one is included. The 128 is the sector size of
        // this density.
        for (unsigned n = 1; n <= img.sectors(); ++n) {
            std::copy(medium->Sector(static_cast<ushort>(n)), medium->Sector(static_cast<ushort>(n)) + 128,
                      img.sector(n));
        }
    }
    return img.atr();
}

std::vector<Row> mydosRows() {
    // Same name and content as in putRows, so that the copy into a MyDOS subdirectory can be
    // compared with the SpartaDOS one.
    const std::pair<std::string, std::string> hello{"hello.txt", "Hello"};
    return {
        {"a MyDOS subdirectory is listed by its path",
         mydosImage,
         {"ls", "{img}", "UTILS"},
         "  No\xe2\x94\x82S   Name     \xe2\x94\x82Start\xe2\x94\x82Length\xe2\x94\x82\n"
         "   0\xe2\x94\x82 TOOL    .COM\xe2\x94\x82    4\xe2\x94\x82     2\xe2\x94\x82\n"
         "   1\xe2\x94\x82>DEEP    .   \xe2\x94\x82  179\xe2\x94\x82     8\xe2\x94\x82\n"
         "  1008 FREE SECTORS\n"},
        {"a MyDOS subdirectory is in use in JSON",
         mydosImage,
         {"check", "{img}"},
         "{img}: clean\n",
         "",
         0,
         "d.atr",
         {},
         [](const TempDir& d) {
             const std::string json = kvrun::kvdisk({"ls", "--json", d.file("d.atr"), "UTILS"}).out;
             // State 16 is 0x10, the flag of a MyDOS directory, which has none of the bits of a
             // normal file. The test is that it nevertheless counts as in use. The fields are
             // sought as one piece of text, so their order in the output matters.
             EXPECT_NE(json.find("\"name\":\"DEEP\",\"ext\":\"\",\"state\":16,\"in_use\":true,"), std::string::npos)
                 << json;
             // 70 is 0x46: the 0x42 of a normal file with 0x04 added, which marks links of a full
             // 16 bits with no file number in them.
             EXPECT_NE(json.find("\"name\":\"TOOL\",\"ext\":\"COM\",\"state\":70,\"in_use\":true,"), std::string::npos)
                 << json;
             // The entry itself tells sectors, not bytes, so 250 is found by following the chain
             // to its end.
             EXPECT_NE(json.find("\"size\":250,"), std::string::npos) << "TOOL.COM read whole: " << json;
         }},
        kvrun::Quiet("get takes a file of a MyDOS subdirectory by its path", mydosImage,
                     {"get", "{img}", "UTILS/TOOL.COM", "-C", "{dir}"}, {}, fileHolds("TOOL.COM", gameBytes)),
        kvrun::Quiet("-d copies into a MyDOS subdirectory two deep", mydosImage,
                     {"put", "{img}", "-d", "UTILS/DEEP", "{dir}/hello.txt"}, {hello},
                     [](const TempDir& d) {
                         EXPECT_EQ(cat(d, "UTILS/DEEP/HELLO.TXT"), "Hello");
                         EXPECT_EQ(cat(d, "HELLO.TXT"), "");
                         expectClean(d);
                     }),
        kvrun::Quiet("an empty MyDOS directory is deleted", mydosImage, {"rm", "{img}", "UTILS/DEEP"}, {},
                     [](const TempDir& d) {
                         EXPECT_EQ(kvrun::kvdisk({"ls", d.file("d.atr"), "UTILS/DEEP"}).status, 1);
                         expectClean(d);
                     }),
        {"a MyDOS directory that holds a file stays",
         mydosImage,
         {"rm", "{img}", "UTILS"},
         "",
         "kvdisk: {img}: UTILS cannot be deleted (a directory is deleted only when it is empty)\n",
         1,
         "d.atr",
         {},
         imageUnchanged(mydosImage)},
        {"a DOS 2.5 file above sector 719 is in use, its bytes whole, its disk clean",
         dos25Crossing,
         {"check", "{img}"},
         "{img}: clean\n",
         "",
         0,
         "d.atr",
         {},
         [](const TempDir& d) {
             const std::string json = kvrun::kvdisk({"ls", "--json", d.file("d.atr")}).out;
             // State 3 is the 0x03 that the disk code wrote itself when it closed the file. It
             // lacks the 0x40 by which DOS 2.0 knows a file, yet has to count as in use here.
             EXPECT_NE(json.find("\"name\":\"CROSS\",\"ext\":\"DAT\",\"state\":3,\"in_use\":true,"), std::string::npos)
                 << json;
             // 16 bytes of ATR header and 1040 sectors of 128 bytes, 133136 in all, show that the
             // image was not cut at sector 720.
             EXPECT_EQ(kvtest::readFile(d.file("d.atr")).size(), 16u + 1040 * 128);
             // The five sectors have to be read across the gap at 720, so a wrong link at the
             // crossing would show in these bytes.
             EXPECT_EQ(cat(d, "CROSS.DAT"), kvrun::text(imgbuild::patternBytes(5 * 125, 2)));
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(MyDos, KvdiskFiles, testing::ValuesIn(mydosRows()), kvrun::RowTestName);


// put and rm on a compressed image reach the compressed file, each command
// whole; a dry run leaves it as it was; what is read back is what was put.
TEST(KvdiskGzip, PutAndRmReachTheCompressedFile) {
    TempDir dir("korvan-kvgz");
    const std::string image = dir.file("disk.atr.gz");
    kvtest::writeBytes(image, gzipped(adosImage()));
    kvtest::writeFile(dir.file("NOTES.TXT"), "notes of mine\n");
    // The compressed bytes are kept, not the image inside: a dry run must not even pack the same
    // image again.
    const Bytes before = kvtest::readBytes(image);
    EXPECT_EQ(kvrun::kvdisk({"put", "-n", image, dir.file("NOTES.TXT")}).status, 0);
    EXPECT_TRUE(kvtest::readBytes(image) == before) << "a dry run writes nothing";
    const tooltest::RunResult put = kvrun::kvdisk({"put", image, dir.file("NOTES.TXT")});
    EXPECT_EQ(put.status, 0) << put.err;
    // Shows that the file named on the command line was changed, and not just an unpacked copy of
    // it.
    EXPECT_FALSE(kvtest::readBytes(image) == before);
    EXPECT_EQ(kvrun::kvdisk({"cat", image, "NOTES.TXT"}).out, "notes of mine\n");
    // Two files in one command, so both deletions have to be in the file that is packed again at
    // the end.
    const tooltest::RunResult rm = kvrun::kvdisk({"rm", image, "GAME.COM", "TOOL.COM"});
    EXPECT_EQ(rm.status, 0) << rm.err;
    const tooltest::RunResult ls = kvrun::kvdisk({"ls", image});
    EXPECT_EQ(ls.out.find("GAME"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("NOTES"), std::string::npos) << ls.out;
    EXPECT_EQ(kvrun::kvdisk({"check", image}).status, 0);
    // No unpacked copy or temporary file may stay next to the image. The names are expected in
    // byte order, upper case before lower.
    EXPECT_EQ(kvtest::namesIn(dir.path()), (std::vector<std::string>{"NOTES.TXT", "disk.atr.gz"}));
}

// Every data file of the real images: get and cat give the same bytes, as many
// as the file's name says.
TEST(KvdiskReal, EveryFileOfTheRealImagesComesOutWhole) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    const char* images[] = {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr", "sd_sd_test1.atr"};
    const char* files[] = {"A128.DAT", "A256.DAT", "A512.DAT", "A1024.DAT", "A4096.DAT"};
    for (const char* image : images) {
        // A new directory for each image, because all of them hold files of the same names and get
        // does not replace a file that is there.
        TempDir dir("korvan-kvdisk");
        const std::string path = kvtest::sharedFixture(image);
        const tooltest::RunResult got = kvrun::kvdisk({"get", path, "*.*", "-C", dir.path()});
        EXPECT_EQ(got.status, 0) << image << ": " << got.err;
        for (const char* f : files) {
            const std::string bytes = kvtest::readFile(dir.file(f));
            // stoul stops at the dot, so the name itself gives the expected length: A1024.DAT
            // leaves 1024.DAT, which reads as 1024.
            EXPECT_EQ(bytes.size(), std::stoul(std::string(f).substr(1))) << image << " " << f;
            // get and cat are two ways out of the same disk, and comparing them needs no copy of
            // the expected content.
            EXPECT_EQ(kvrun::kvdisk({"cat", path, f}).out, bytes) << image << " " << f;
        }
    }
}

// --- the round trip ------------------------------------------------------------------

struct Format {
    const char* name;              // kvdisk new's format
    const char* file;              // the template's file name; null for a disk kvdisk makes itself
    // Called just when no shipped template is found. For a format without a template file both
    // this and the file name are null, so the file name has to be tested before templateFor is
    // called.
    std::function<Bytes()> blank;  // a blank disk of the format, when the tree ships none
};

std::vector<Format> formats() {
    return {
        {"dos2-sd", "DOS2SD.ATR", [] { return AdosBuilder(AdosBuilder::Density::Single).atr(); }},
        {"dos2-dd", "DOS2DD.ATR", [] { return AdosBuilder(AdosBuilder::Density::Double).atr(); }},
        {"dos25-ed", "DOS25ED.ATR",
         [] { return writetest::dos25Image(AdosBuilder(AdosBuilder::Density::Enhanced)).atr(); }},
        {"mydos-sd", "MYDOSSD.ATR", [] { return imgbuild::MydosBuilder(128, 720).atr(); }},
        {"mydos-dd", "MYDOSDD.ATR", [] { return imgbuild::MydosBuilder(256, 720).atr(); }},
        {"mydos-hd", nullptr, nullptr},
        {"sparta-sd", "SPARTASD.ATR", [] { return SpartaBuilder(128, 720, "NEW").build().atr(); }},
        {"sparta-dd", "SPARTADD.ATR", [] { return SpartaBuilder(256, 720, "NEW").build().atr(); }},
        {"sparta-hd", "SPARTAHD.ATR",
         [] {
             // 65535 is the highest sector number that 16 bits can hold, so this is the largest
             // disk that SpartaDOS maps can address.
             imgbuild::DiskImage img = SpartaBuilder(256, 65535, "NEW").build();
             img.sector(1)[7] = 0x80;  // the SpartaDOS mark, which volumes of any size are known by
             return img.atr();
         }},
    };
}

class KvdiskRoundTrip : public testing::TestWithParam<Format> {};

// The shipped template when the runnable tree has it, else a blank disk of the
// builder's, so that the round trip runs on a clone without templates too.
Bytes templateFor(const Format& f) {
    // The templates are looked for beside the program under test: its path up to the last slash,
    // followed by /TEMPLATE/ and the file name. f.file must not be null here.
    const std::string shipped =
        std::string(KVDISK_PATH).substr(0, std::string(KVDISK_PATH).rfind('/')) + "/TEMPLATE/" + f.file;
    return kvtest::fileExists(shipped) ? kvtest::readBytes(shipped) : f.blank();
}

TEST_P(KvdiskRoundTrip, NewPutListGetCompareRemoveCheck) {
    const Format& f = GetParam();
    // A program directory of the test's own, so that new finds exactly the template added here.
    // Only this first command runs from it; the later ones need no template.
    kvrun::ProgramDir tree;
    // The test for null keeps mydos-hd out of templateFor, which would otherwise add a null
    // pointer to a string and call an empty function.
    if (f.file != nullptr) tree.addTemplate(f.file, templateFor(f));
    TempDir work("korvan-kvdisk");
    const std::string img = work.file("new.atr");
    ASSERT_EQ(tree.run({"new", f.name, img}).status, 0);

    // A tree of files: names that differ only in case or length are one Atari name
    // each; the sizes end inside, at and across sector boundaries.
    mkdir(work.file("tree").c_str(), 0755);
    // 125 fills one sector of 128 bytes on the DOS 2 formats and 253 one of 256 bytes. On single
    // density 253 becomes 125 + 125 + 3, which crosses a boundary. 40000 is 320 full sectors of
    // 125 but ends inside one of 253, and on SpartaDOS it needs more than one sector map.
    const std::vector<std::pair<std::string, std::size_t>> pcFiles = {
        {"EMPTY.DAT", 0}, {"ONE.DAT", 1}, {"SECTOR.DAT", 125}, {"TWO.DAT", 253}, {"BIG.BIN", 40000}};
    for (std::size_t i = 0; i < pcFiles.size(); ++i) {
        // The index is the seed, so the files differ in content and not just in length, and two
        // files mixed up would be noticed.
        kvtest::writeBytes(work.file("tree/" + pcFiles[i].first),
                           imgbuild::patternBytes(pcFiles[i].second, static_cast<unsigned>(i)));
    }
    tooltest::RunResult r = kvrun::kvdisk({"put", img, work.file("tree")});
    ASSERT_EQ(r.status, 0) << r.err;

    r = kvrun::kvdisk({"ls", "--json", img});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& pc : pcFiles) {
        // The closing quote is part of what is sought, so a longer name that merely starts the
        // same does not count.
        EXPECT_NE(r.out.find("\"path\":\"" + pc.first + "\""), std::string::npos) << pc.first << " in\n" << r.out;
    }

    mkdir(work.file("out").c_str(), 0755);
    r = kvrun::kvdisk({"get", img, "*.*", "-C", work.file("out")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& pc : pcFiles) {
        // The extracted file is compared with the PC file that went in, so the bytes make the
        // whole way through the image and back.
        EXPECT_EQ(kvtest::readFile(work.file("out/" + pc.first)), kvtest::readFile(work.file("tree/" + pc.first)))
            << pc.first;
    }

    r = kvrun::kvdisk({"rm", img, "*.DAT"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = kvrun::kvdisk({"ls", "--json", img});
    EXPECT_EQ(r.out.find(".DAT\""), std::string::npos) << r.out;
    // BIG.BIN does not match the mask. Its many sectors lie next to those just freed, and the
    // checker below then tells whether the map of free sectors still agrees with its chain.
    EXPECT_NE(r.out.find("BIG.BIN"), std::string::npos) << r.out;

    r = kvrun::kvdisk({"check", img});
    EXPECT_EQ(r.out, img + ": clean\n");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, KvdiskRoundTrip, testing::ValuesIn(formats()),
                         [](const testing::TestParamInfo<Format>& row) {
                             std::string n = row.param.name;
                             for (char& c : n) {
                                 // A gtest parameter name may not contain a hyphen, so sparta-sd
                                 // is shown as sparta_sd.
                                 if (c == '-') c = '_';
                             }
                             return n;
                         });

}  // namespace
