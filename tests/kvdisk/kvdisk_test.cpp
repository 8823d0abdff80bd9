// kvdisk as a user runs it: its command line, info, ls (with the load of binary
// load files) and dump. Each row is a command line against an image from the
// test-image builder.
#include <gtest/gtest.h>

#include <initializer_list>

#include "kvrun.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/protbuilder.h"
#include "tests/support/json.h"
#include "tests/support/tempdir.h"

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::SpartaBuilder;
using kvrun::bar;
using kvrun::Row;

namespace {

// The name column is 13 wide: one mark character, eight of name, a dot and three of extension, as
// in "*DOS     .SYS". Start takes 5 and Length 6. The rows below are compared as whole strings, so
// a change of width here must be matched in each literal that goes through row().
const std::string header = std::string("  No") + bar + "S   Name     " + bar + "Start" + bar + "Length" + bar + "\n";
const std::string longHeader = std::string("  No") + bar + "S   Name     " + bar + "Start" + bar + "Length" + bar +
                               "  Date  " + bar + "  Time  " + bar + "\n";
// SpartaDOS columns hold the largest slot number and length a directory can have.
const std::string spartaHeader =
    std::string("    No") + bar + "S   Name     " + bar + "Start" + bar + "  Length" + bar + "\n";
// Used for ls -l on SpartaDOS. The slot column is two wider and the length column two wider than
// on Atari DOS 2.x, so slot arguments to row() are four characters here ("   0") and lengths eight
// ("       0"). The date and the time take 8 each, the width of "24-12-87" and "18:30:05".
const std::string spartaLongHeader = std::string("    No") + bar + "S   Name     " + bar + "Start" + bar + "  Length" +
                                     bar + "  Date  " + bar + "  Time  " + bar + "\n";

// With -a the listing tells after the length what each deleted entry still has of its file.
const std::string deletedHeader =
    std::string("  No") + bar + "S   Name     " + bar + "Start" + bar + "Length" + bar + "Recovery  " + bar + "\n";

// A listing row's columns, joined by the divider, one column in from the header and
// with the mark column blank.
std::string row(const std::string& num, const std::string& name, const std::string& start, const std::string& length,
                const std::string& stamp = "") {
    // Nothing is padded here: the caller passes each column at its full width, two characters of
    // slot for Atari DOS 2.x and four for SpartaDOS. The stamp goes after the last divider, so a
    // stamp that isn't empty has to bring its own closing divider.
    return "  " + num + bar + name + bar + start + bar + length + bar + stamp + "\n";
}

// The same in a listing with deleted entries: recovery in its column of 10.
std::string deletedRow(const std::string& num, const std::string& name, const std::string& start,
                       const std::string& length, const std::string& recovery) {
    // "whole" gets five blanks and then the divider; an empty text gets ten, as for entries still
    // in use. The text may be at most 10 characters long, since the subtraction is unsigned and
    // would wrap round to a huge count.
    return row(num, name, start, length, recovery + std::string(10 - recovery.size(), ' ') + bar);
}

// DOS.SYS locked (slot 0, sectors 4-6), OLD.TXT deleted (slot 1), GAME.COM (slot 2).
AdosBuilder adosDisk() {
    // A sector holds 125 bytes of a file, so 300 bytes take three sectors (4-6), 100 take one (7)
    // and 250 take two (8 and 9). The order of the calls fixes the slots and start sectors that
    // the rows expect. Nothing is added that reuses sector 7, which is why OLD.TXT is expected as
    // "whole". State 62h is the 98 of the JSON rows and means locked.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("DOS", "SYS", imgbuild::patternBytes(300), 0x62);
    b.addDeleted("OLD", "TXT", imgbuild::patternBytes(100));
    b.addFile("GAME", "COM", imgbuild::patternBytes(250));
    return b;
}

// A plain function without arguments, so that a Row can hold it as its image maker. It builds the
// disk afresh at each call.
Bytes adosImage() {
    return adosDisk().atr();
}

// The count comes from the builder and not from a literal, so the expected line follows the disk
// when files are added to adosDisk.
std::string adosFree() {
    return "  " + std::to_string(adosDisk().freeSectors()) + " FREE SECTORS\n";
}

// Main: UTILS (map 6) with TOOL.COM (map 7) and DEEP (map 18) in it, README.TXT
// locked (map 16), dated 24 December 1987, 18:30:05.
SpartaBuilder spartaDisk() {
    // Sectors are handed out in the order of the calls. UTILS has its map at 6, TOOL.COM its map
    // at 7 and 1000 bytes in eight sectors (8-15), README.TXT its map at 16 and one data sector
    // (17), and DEEP its map at 18. The listings show these starts in hexadecimal, so README.TXT
    // is at 10 and DEEP at 12. Moving a call shifts the starts after it.
    SpartaBuilder b(128, 720, "MYDISK");
    int utils = b.addDir(SpartaBuilder::mainDir, "UTILS");
    b.addFile(utils, "TOOL", "COM", imgbuild::patternBytes(1000));
    int readme = b.addFile(SpartaBuilder::mainDir, "README", "TXT", imgbuild::patternBytes(50), 0x09);
    // Day, month and year, then hours, minutes and seconds, the order in which ls -l prints them.
    // The JSON row turns the same date round to 1987-12-24. UTILS gets no date, so its zeros show
    // as 00-00-00 in the listing and as null in JSON.
    const std::uint8_t date[3] = {24, 12, 87}, time[3] = {18, 30, 5};
    b.setEntryDate(readme, date, time);
    b.addDir(utils, "DEEP");
    return b;
}

// Two steps, unlike the Atari DOS builder: build() gives the finished disk image, and atr() turns
// that into the bytes of an ATR file.
Bytes spartaImage() {
    return spartaDisk().build().atr();
}

// The free count is read from the built disk itself: sector 1 of a SpartaDOS disk keeps it at
// offset 13 as a 16-bit number, low byte first.
std::string spartaFree() {
    return "  " + std::to_string(spartaDisk().build().le16(1, 13)) + " FREE SECTORS\n";
}

// One fixture serves the five tables of rows in this program's tests: Usage, Info, Ls, Load and
// Dump. A row gives, in order, the test's name, the function that makes the image (nullptr for
// none), the arguments, the expected standard output, standard error and exit status, and last,
// where the image's file name matters, that name.
class Kvdisk : public testing::TestWithParam<Row> {};

TEST_P(Kvdisk, Behaves) {
    kvrun::RunRow(GetParam());
}

// Exit status 2 stands for a wrong command line and 1 for a command that was understood and
// failed. The last row shows the difference: after "--" the text -a is an operand, so kvdisk looks
// for an image file of that name and ends with 1. An error that belongs to a known command points
// to that command's own --help, an unknown command to the general help.
std::vector<Row> usageRows() {
    const std::string tryHelp = "Try 'kvdisk help'.\n";
    return {
        {"an unknown command is a usage error",
         nullptr,
         {"frobnicate"},
         "",
         "kvdisk: no command frobnicate\n" + tryHelp,
         2},
        {"an unknown option is a usage error",
         adosImage,
         {"ls", "{img}", "-z"},
         "",
         "kvdisk: unknown option -z\nTry 'kvdisk ls --help'.\n",
         2},
        {"a missing operand is a usage error",
         nullptr,
         {"info"},
         "",
         "kvdisk: info: missing operand\nTry 'kvdisk info --help'.\n",
         2},
        {"too many operands are a usage error",
         adosImage,
         {"info", "{img}", "{img}"},
         "",
         "kvdisk: info: too many operands\nTry 'kvdisk info --help'.\n",
         2},
        {"an option that needs a value and gets none is a usage error",
         adosImage,
         {"get", "{img}", "X", "-C"},
         "",
         "kvdisk: option -C needs a value\nTry 'kvdisk get --help'.\n",
         2},
        {"a flag given a value is a usage error",
         adosImage,
         {"ls", "{img}", "--all=yes"},
         "",
         "kvdisk: option --all takes no value\nTry 'kvdisk ls --help'.\n",
         2},
        {"options may follow the operands and join",
         adosImage,
         {"ls", "{img}", "-al"},
         deletedHeader + deletedRow(" 0", "*DOS     .SYS", "    4", "     3", "") +
             deletedRow(" 1", "\u2500OLD     .TXT", "    7", "     1", "whole") +
             deletedRow(" 2", " GAME    .COM", "    8", "     2", "") + adosFree(),
         "",
         0},
        {"two dashes end the options",
         nullptr,
         {"info", "--", "-a"},
         "",
         "kvdisk: Error 2: Cannot open image file -a: No such file or directory\n",
         1},
    };
}

// The prefix has to differ from those of the other instantiations of Kvdisk, because it is part of
// the full test name. It also lets a gtest filter pick out one table.
INSTANTIATE_TEST_SUITE_P(Usage, Kvdisk, testing::ValuesIn(usageRows()), kvrun::RowTestName);

// The help texts are the program's own: they are checked for what a user looks for.
TEST(KvdiskHelp, EveryCommandHasHelpThatNamesItsUsage) {
    // The loop checks just the names in this list, so a new command is covered once it is added
    // here and to the man page's list in the next test.
    const char* commands[] = {"info", "ls", "get", "cat", "put", "rm", "new", "mkimage", "copy", "dcm", "convert", "xfd", "check", "dump"};
    const tooltest::RunResult all = kvrun::kvdisk({"help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    for (const char* c : commands) {
        // The line break and two blanks before the name and the blank after it pin the match to an
        // entry of the command list. A bare "put" or "rm" could be found inside some other word of
        // the text.
        EXPECT_NE(all.out.find(std::string("\n  ") + c + " "), std::string::npos) << c << " in kvdisk help";
        const tooltest::RunResult viaHelp = kvrun::kvdisk({"help", c});
        const tooltest::RunResult viaOption = kvrun::kvdisk({c, "--help"});
        EXPECT_EQ(viaHelp.status, 0) << c;
        // Searching backwards from position 0 can match at the very start only, so this tests that
        // the help begins with its usage line. The help text itself is shown on failure.
        EXPECT_EQ(viaHelp.out.rfind(std::string("Usage: kvdisk ") + c + " ", 0), 0u) << viaHelp.out;
        // Both ways of asking must give the same text, so the usage line has to be checked in one
        // of them only.
        EXPECT_EQ(viaOption.out, viaHelp.out) << c;
        EXPECT_EQ(viaOption.status, 0) << c;
    }
    // Asking for help on an unknown command counts as a usage error, like running one.
    EXPECT_EQ(kvrun::kvdisk({"help", "nope"}).status, 2);
}

TEST(KvdiskHelp, TheManPageDescribesEveryCommand) {
    const std::string page = kvtest::readFile(KVDISK_MAN_PAGE);
    for (const char* c :
         {"info", "ls", "get", "cat", "put", "rm", "mkdir", "rmdir", "mv", "lock", "unlock", "new", "mkimage", "copy", "dcm",
          "convert", "xfd", "check", "dump"}) {
        // BI is the man macro that sets its arguments in bold and italic by turns. With the line
        // break before it, the pattern finds a command only where a line of the page's source
        // opens with that macro, not where the running text mentions it.
        EXPECT_NE(page.find(std::string("\n.BI ") + c + " "), std::string::npos) << c;
    }
}

// The same text as from "kvdisk help", but there it goes to standard output with status 0. Here
// standard output must stay empty, so that a script reading it does not take the help for a
// result.
TEST(KvdiskHelp, NoCommandPrintsTheHelpOnStandardErrorAndIsAUsageError) {
    const tooltest::RunResult r = kvrun::kvdisk({});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kvrun::kvdisk({"help"}).out);
    EXPECT_EQ(r.status, 2);
}

TEST(KvdiskHelp, VersionIsTheProjectsVersion) {
    const tooltest::RunResult r = kvrun::kvdisk({"--version"});
    EXPECT_EQ(r.out, std::string("kvdisk (Korvan) ") + KORVAN_VERSION + "\n");
    EXPECT_EQ(r.status, 0);
}

// Sector 4 holds 00 41 C1 9B 7D 20..2B and then zeros.
AdosBuilder dumpBuilder() {
    AdosBuilder b(AdosBuilder::Density::Single);
    // The pointer leads into the builder's own image, so what is written here is in the bytes that
    // atr() and the ATX builder make later. No file is added: the directory stays empty and the
    // free count is that of a new disk, which the info rows for the ATX image rely on.
    std::uint8_t* s = b.image().sector(4);
    const std::uint8_t head[] = {0x00, 0x41, 0xC1, 0x9B, 0x7D, 0x20, 0x21, 0x22,
                                 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};
    // Sixteen bytes fill exactly one row of the dump, and the other 112 bytes of the sector make
    // the seven rows of zeros expected after it.
    std::copy(head, head + 16, s);
    return b;
}

Bytes dumpDisk() {
    return dumpBuilder().atr();
}

// An ATX image of dumpDisk's sectors: sector 4 with a CRC error and weak bits
// from byte 64, sector 10 missing, sector 11 twice on its track.
Bytes protectedImage() {
    // Sector 4 has two faults but is one sector, so info expects 1 with a CRC error, 1 with weak
    // bits and 2 unreadable, namely sectors 4 and 10. Sector 11 has two copies and still reads.
    AdosBuilder b = dumpBuilder();
    imgbuild::AtxBuilder atx(b.image());
    atx.setStatus(4, imgbuild::AtxBuilder::stCrc);
    atx.setWeak(4, 64);
    atx.remove(10);
    // The copy is filled with 11h while the sector already there is all zeros, so the dump shows
    // which of the two was taken. Its row expects zeros, the first one.
    atx.addCopy(11, Bytes(128, 0x11));
    return atx.build();
}

// Free counts are worked out from builders set up like the image, so they hold for whatever the
// builders leave free. The rows also pin how the type is found: an ATR file named d.img is still
// reported as ATR. The text output has a Read-only line for the ATX image only, while the JSON
// output has the read_only field for each type.
std::vector<Row> infoRows() {
    return {
        {"an ATX image counts its sectors' statuses",
         protectedImage,
         {"info", "{img}"},
         "Image:        {img}\nType:         ATX\nSectors:      720\nSector size:  128\nDOS:          Atari DOS 2.x\n"
         "Free sectors: " +
             std::to_string(AdosBuilder(AdosBuilder::Density::Single).freeSectors()) +
             "\nVolume:       (none)\nRead-only:    yes\n"
             "Sector status: 1 missing, 1 with weak bits, 1 with a CRC error, 1 with more than one copy\n",
         "",
         0,
         "d.atx"},
        {"an ATX image's statuses in JSON",
         protectedImage,
         {"info", "--json", "{img}"},
         "{\"image\":\"{img}\",\"type\":\"ATX\",\"sectors\":720,\"held_sectors\":null,\"sector_size\":128,"
         "\"dos\":\"Atari DOS 2.x\",\"free_sectors\":" +
             std::to_string(AdosBuilder(AdosBuilder::Density::Single).freeSectors()) +
             ",\"volume\":null,\"read_only\":true,\"found\":null,\"sector_status\":{\"missing\":1,\"crc_error\":1,"
             "\"deleted\":0,\"weak\":1,\"long\":0,\"drive_error\":0,\"duplicated\":1,\"unreadable\":2},\"error\":null}\n",
         "",
         0,
         "d.atx"},
        {"a single-density Atari DOS 2.x image",
         adosImage,
         {"info", "{img}"},
         "Image:        {img}\nType:         ATR\nSectors:      720\nSector size:  128\nDOS:          Atari DOS 2.x\n"
         "Free sectors: " +
             std::to_string(adosDisk().freeSectors()) + "\nVolume:       (none)\n",
         "",
         0},
        {"a SpartaDOS image names its volume",
         spartaImage,
         {"info", "{img}"},
         "Image:        {img}\nType:         ATR\nSectors:      720\nSector size:  128\nDOS:          SpartaDOS\n"
         "Free sectors: " +
             std::to_string(spartaDisk().build().le16(1, 13)) + "\nVolume:       MYDISK\n",
         "",
         0},
        {"a raw image is of the XFD type",
         [] { return adosDisk().xfd(); },
         {"info", "--json", "{img}"},
         "{\"image\":\"{img}\",\"type\":\"XFD\",\"sectors\":720,\"held_sectors\":null,\"sector_size\":128,\"dos\":\"Atari DOS 2.x\","
         "\"free_sectors\":" +
             std::to_string(adosDisk().freeSectors()) + ",\"volume\":null,\"read_only\":false,\"found\":null,\"sector_status\":null,\"error\":null}\n",
         "",
         0,
         "d.xfd"},
        {"a double-density SpartaDOS image in JSON",
         [] { return SpartaBuilder(256, 720, "BIG").build().atr(); },
         {"info", "--json", "{img}"},
         "{\"image\":\"{img}\",\"type\":\"ATR\",\"sectors\":720,\"held_sectors\":null,\"sector_size\":256,\"dos\":\"SpartaDOS\","
         "\"free_sectors\":" +
             std::to_string(SpartaBuilder(256, 720, "BIG").build().le16(1, 13)) +
             ",\"volume\":\"BIG\",\"read_only\":false,\"found\":null,\"sector_status\":null,\"error\":null}\n",
         "",
         0},
        {"an ATR image named .img is an ATR",
         [] { return AdosBuilder(AdosBuilder::Density::Single).atr(); },
         {"info", "{img}"},
         "Image:        {img}\nType:         ATR\nSectors:      720\nSector size:  128\nDOS:          Atari DOS 2.x\n"
         "Free sectors: " +
             std::to_string(AdosBuilder(AdosBuilder::Density::Single).freeSectors()) +
             "\nVolume:       (none)\n",
         "",
         0,
         "d.img"},
        {"a file that is no disk image is refused",
         [] { return kvrun::bytes("not an image at all"); },
         {"info", "{img}"},
         "",
         "kvdisk: Error: {img} is not a disk image\n",
         1},
        {"a missing image is refused",
         nullptr,
         {"info", "{dir}/none.atr"},
         "",
         "kvdisk: Error 2: Cannot open image file {dir}/none.atr: No such file or directory\n",
         1},
    };
}

INSTANTIATE_TEST_SUITE_P(Info, Kvdisk, testing::ValuesIn(infoRows()), kvrun::RowTestName);

// An entry whose name holds an escape sequence and an inverse character.
Bytes hostileNames() {
    // addFile comes first so that sector 4 holds a real file of 10 bytes. setEntry then rewrites
    // slot 0 with a length of 1 and the start 4, so the entry still leads to that data under its
    // new name. That is why the JSON row can expect a size of 10, and the listing one sector fewer
    // free than on an empty disk.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("X", "", imgbuild::patternBytes(10));
    // ESC [ 2 J clears the screen of a terminal, and 9Bh alone can start such a sequence on
    // terminals that take 8-bit control codes. The rows expect a visible glyph for both bytes.
    b.setEntry(0, 0x42, 1, 4, "\x1b[2J\x9b", "");
    return b.atr();
}

std::vector<Row> lsRows() {
    return {
        {"the listing leaves deleted entries out",
         adosImage,
         {"ls", "{img}"},
         header + row(" 0", "*DOS     .SYS", "    4", "     3") + row(" 2", " GAME    .COM", "    8", "     2") +
             adosFree(),
         "",
         0},
        {"dates are kept by SpartaDOS only, so -l lists Atari DOS 2.x entries as without it",
         adosImage,
         {"ls", "-l", "{img}"},
         header + row(" 0", "*DOS     .SYS", "    4", "     3") + row(" 2", " GAME    .COM", "    8", "     2") +
             adosFree(),
         "",
         0},
        {"a SpartaDOS listing marks subdirectories and locked files",
         spartaImage,
         {"ls", "{img}"},
         spartaHeader + row("   0", ">UTILS   .   ", "    6", "       0") +
             row("   1", "*README  .TXT", "   10", "      50") + spartaFree(),
         "",
         0},
        {"a long SpartaDOS listing has the dates and times",
         spartaImage,
         {"ls", "-l", "{img}"},
         spartaLongHeader +
             row("   0", ">UTILS   .   ", "    6", "       0", std::string("00-00-00") + bar + "00:00:00" + bar) +
             row("   1", "*README  .TXT", "   10", "      50", std::string("24-12-87") + bar + "18:30:05" + bar) +
             spartaFree(),
         "",
         0},
        {"a subdirectory is listed by its path",
         spartaImage,
         {"ls", "{img}", "utils"},
         spartaHeader + row("   0", " TOOL    .COM", "    7", "    1000") +
             row("   1", ">DEEP    .   ", "   12", "       0") + spartaFree(),
         "",
         0},
        {"a subdirectory two levels down", spartaImage, {"ls", "{img}", "UTILS/DEEP/"}, spartaHeader + spartaFree(), "", 0},
        {"a path through a file is no directory",
         spartaImage,
         {"ls", "{img}", "README.TXT"},
         "",
         "kvdisk: {img}: no directory README.TXT\n",
         1},
        {"a missing directory",
         spartaImage,
         {"ls", "{img}", "UTILS/NONE"},
         "",
         "kvdisk: {img}: no directory UTILS/NONE\n",
         1},
        // Dates and times in ISO 8601; 00-00-00 is no date. The size is in bytes, read.
        {"every entry is one JSON object with every field",
         spartaImage,
         {"ls", "--json", "{img}"},
         "{\"image\":\"{img}\",\"path\":\"UTILS\",\"dir\":\"\",\"slot\":0,\"name\":\"UTILS\",\"ext\":\"\",\"state\":80,"
         "\"in_use\":true,\"deleted\":false,\"locked\":false,\"subdir\":true,\"start\":6,\"length\":0,"
         "\"length_unit\":\"bytes\",\"size\":null,\"crc32\":null,\"load\":null,\"date\":null,\"time\":null,\"title\":false,\"recovery\":null,\"error\":null}\n"
         "{\"image\":\"{img}\",\"path\":\"README.TXT\",\"dir\":\"\",\"slot\":1,\"name\":\"README\",\"ext\":\"TXT\","
         "\"state\":96,\"in_use\":true,\"deleted\":false,\"locked\":true,\"subdir\":false,\"start\":16,\"length\":50,"
         "\"length_unit\":\"bytes\",\"size\":50,\"crc32\":\"b50c79ff\",\"load\":null,\"date\":\"1987-12-24\",\"time\":\"18:30:05\","
         "\"title\":false,\"recovery\":null,\"error\":null}\n",
         "",
         0},
        {"Atari DOS 2.x entries in JSON count sectors and carry no dates",
         adosImage,
         {"ls", "--json", "-a", "{img}"},
         "{\"image\":\"{img}\",\"path\":\"DOS.SYS\",\"dir\":\"\",\"slot\":0,\"name\":\"DOS\",\"ext\":\"SYS\","
         "\"state\":98,\"in_use\":true,\"deleted\":false,\"locked\":true,\"subdir\":false,\"start\":4,\"length\":3,"
         "\"length_unit\":\"sectors\",\"size\":300,\"crc32\":\"e87f7ee4\",\"load\":null,\"date\":null,\"time\":null,\"title\":false,\"recovery\":null,\"error\":null}\n"
         "{\"image\":\"{img}\",\"path\":\"OLD.TXT\",\"dir\":\"\",\"slot\":1,\"name\":\"OLD\",\"ext\":\"TXT\","
         "\"state\":128,\"in_use\":false,\"deleted\":true,\"locked\":false,\"subdir\":false,\"start\":7,\"length\":1,"
         "\"length_unit\":\"sectors\",\"size\":null,\"crc32\":null,\"load\":null,\"date\":null,\"time\":null,\"title\":false,"
         "\"recovery\":{\"state\":\"whole\",\"sectors\":1,\"length\":1},\"error\":null}\n"
         "{\"image\":\"{img}\",\"path\":\"GAME.COM\",\"dir\":\"\",\"slot\":2,\"name\":\"GAME\",\"ext\":\"COM\","
         "\"state\":66,\"in_use\":true,\"deleted\":false,\"locked\":false,\"subdir\":false,\"start\":8,\"length\":2,"
         "\"length_unit\":\"sectors\",\"size\":250,\"crc32\":\"b87b99ac\",\"load\":null,\"date\":null,\"time\":null,\"title\":false,\"recovery\":null,\"error\":null}\n",
         "",
         0},
        {"a title line that a disk menu wrote is named a title",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             // The entry is in use but has length 0 and start 0, so no file stands behind it. The
             // row expects title to be true and size and crc32 to be null, with no error.
             b.setEntry(0, 0x42, 0, 0, "--------", "---");
             return b.atr();
         },
         {"ls", "--json", "{img}"},
         "{\"image\":\"{img}\",\"path\":\"--------.---\",\"dir\":\"\",\"slot\":0,\"name\":\"--------\","
         "\"ext\":\"---\",\"state\":66,\"in_use\":true,\"deleted\":false,\"locked\":false,\"subdir\":false,"
         "\"start\":0,\"length\":0,\"length_unit\":\"sectors\",\"size\":null,\"crc32\":null,\"load\":null,\"date\":null,"
         "\"time\":null,\"title\":true,\"recovery\":null,\"error\":null}\n",
         "",
         0},
        {"a disk without a file system says what it is",
         [] {
             // A bare image, made without either DOS builder, so it has no directory or free
             // sector map.
             imgbuild::DiskImage img(128, 720);
             // In an Atari boot sector byte 1 is the number of sectors to load, and the code
             // begins at byte 6; 4Ch is the 6502's JMP. With these two bytes the disk counts as a
             // boot disk, and ls says so on standard output with status 0, as this is an answer
             // and not a failure.
             img.sector(1)[1] = 3;
             img.sector(1)[6] = 0x4C;
             return img.atr();
         },
         {"ls", "{img}"},
         "No DOS file system (a boot disk)\n",
         "",
         0},
        // ATASCII 1Bh is the escape glyph and 9Bh code page 437's cent sign, as the window shows them.
        {"a name never reaches the terminal as control codes",
         hostileNames,
         {"ls", "{img}"},
         header + row(" 0", " \u241b[2J\u00a2   .   ", "    4", "     1") + "  " +
             std::to_string(AdosBuilder(AdosBuilder::Density::Single).freeSectors() - 1) + " FREE SECTORS\n",
         "",
         0},
        {"a name in JSON is escaped text",
         hostileNames,
         {"ls", "--json", "{img}"},
         "{\"image\":\"{img}\",\"path\":\"\u241b[2J\u00a2\",\"dir\":\"\",\"slot\":0,\"name\":\"\u241b[2J\u00a2\",\"ext\":\"\","
         "\"state\":66,\"in_use\":true,\"deleted\":false,\"locked\":false,\"subdir\":false,\"start\":4,\"length\":1,"
         "\"length_unit\":\"sectors\",\"size\":10,\"crc32\":\"456cd746\",\"load\":null,\"date\":null,\"time\":null,\"title\":false,\"recovery\":null,\"error\":null}\n",
         "",
         0},
    };
}

INSTANTIATE_TEST_SUITE_P(Ls, Kvdisk, testing::ValuesIn(lsRows()), kvrun::RowTestName);

// --- binary load files -------------------------------------------------------------

std::uint8_t lo(unsigned w) {
    return static_cast<std::uint8_t>(w & 0xFF);
}
// The address must fit in 16 bits, since the cast drops what lies above them.
std::uint8_t hi(unsigned w) {
    return static_cast<std::uint8_t>(w >> 8);
}

// A load block: its start and end address, low byte first, and its bytes (a
// pattern unless given).
Bytes block(unsigned start, unsigned end, Bytes data = {}) {
    // The end address is the last byte loaded, hence the + 1: $2000 to $20FF is 256 bytes. Data
    // that is passed in is not checked against the addresses, so a caller has to give end - start
    // + 1 bytes or the next block would be read from the wrong place. An empty argument means the
    // pattern and not a block without data.
    if (data.empty()) data = imgbuild::patternBytes(end - start + 1);
    // Room for all of it first: GCC 12's optimiser takes the insert after a list
    // of four for a copy out of bounds.
    Bytes b;
    b.reserve(4 + data.size());
    for (std::uint8_t x : {lo(start), hi(start), lo(end), hi(end)}) b.push_back(x);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The block that loads an address into the run vector (02E0h) or the init vector (02E2h).
Bytes vector(unsigned at, unsigned address) {
    // Six bytes in all: vector(initVector, 0x2000) gives E2 02 E3 02 for the addresses and 00 20
    // for the data.
    return block(at, at + 1, {lo(address), hi(address)});
}
// DOS calls the address in the init vector as soon as a block has set it, while loading goes on,
// and jumps to the one in the run vector when the whole file is loaded. So the place of an INIT
// among the blocks matters and each is listed, but only the last RUN counts.
constexpr unsigned runVector = 0x2E0, initVector = 0x2E2;

// FF FF and the pieces after it.
Bytes loadFile(std::initializer_list<Bytes> pieces) {
    // The two FF bytes stand once at the front. The pieces come without them, so the first block's
    // header is at offset 2.
    Bytes b{0xFF, 0xFF};
    for (const Bytes& p : pieces) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Loads $2000-$20FF, calls INIT $2000, loads $3000-$30FF, runs at $3000 (534 bytes).
Bytes gameFile() {
    // 2 bytes of header, twice 4 + 256 for the code blocks and twice 6 for the vectors make 534.
    // That takes five sectors on Atari DOS 2.x (534 / 125, rounded up), and on SpartaDOS five of
    // 128 bytes and a map.
    return loadFile({block(0x2000, 0x20FF), vector(initVector, 0x2000), block(0x3000, 0x30FF), vector(runVector, 0x3000)});
}

// Its second block, whose header is at offset 262, ends 100 bytes into its data.
Bytes brokenFile() {
    Bytes b = loadFile({block(0x2000, 0x20FF), block(0x3000, 0x30FF)});
    // The second header is at 2 + 4 + 256 = 262. Keeping its 4 bytes and 100 of data leaves 156 of
    // the 256 bytes missing, the number in the JSON test's damage text. The file is then 366 bytes
    // long, or three sectors.
    b.resize(262 + 4 + 100);
    return b;
}

// GAME.COM (slot 0, sectors 4-8), README.TXT that is no load file (9), BROKEN.COM
// (slots A-C) and a deleted copy of GAME.COM.
AdosBuilder loadDisk() {
    // The deleted copy goes in last, so no later file can take its sectors, and its recovery is
    // "whole". Its contents are a good load file, which makes the rows meaningful that expect no
    // load for it: it is left out because it is deleted, not because of its bytes.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", gameFile());
    b.addFile("README", "TXT", kvrun::bytes("HELLO\x9b"));
    b.addFile("BROKEN", "COM", brokenFile());
    b.addDeleted("OLD", "COM", gameFile());
    return b;
}

std::string loadFree() {
    return "  " + std::to_string(loadDisk().freeSectors()) + " FREE SECTORS\n";
}

// Blocks of 16 bytes, $1000-$100F, $1100-$110F and on, and RUN $1000.
Bytes manyBlocks(unsigned count) {
    // Each block takes 20 bytes and the RUN block 6. So 12 blocks make 248 bytes in two sectors,
    // and 40 make 808 bytes in seven. The RUN block is a segment too, which is how 40 blocks
    // become "41 segments in all". Each block starts one page above the last, so at most 240 fit
    // below the top of memory.
    Bytes b{0xFF, 0xFF};
    for (unsigned i = 0; i < count; ++i) {
        const Bytes one = block(0x1000 + i * 0x100, 0x100F + i * 0x100);
        b.insert(b.end(), one.begin(), one.end());
    }
    const Bytes run = vector(runVector, 0x1000);
    b.insert(b.end(), run.begin(), run.end());
    return b;
}

// A single-density Atari DOS 2.x disk that holds the file NAME.COM alone.
AdosBuilder oneFileDisk(const std::string& name, const Bytes& file) {
    // The file gets slot 0 and starts at sector 4, which the rows for MANY.COM and HUGE.COM
    // expect.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile(name, "COM", file);
    return b;
}

// The free line of that disk when its file takes so many sectors.
std::string freeAfter(unsigned sectors) {
    return "  " + std::to_string(AdosBuilder(AdosBuilder::Density::Single).freeSectors() - sectors) +
           " FREE SECTORS\n";
}

// Blocks that only set a vector are shown as INIT or RUN and not as address ranges. The load is
// indented by 6, under the name, and by 8 on SpartaDOS. Five ranges with their commas end at
// column 70; a sixth would reach column 82, so the line breaks there. When a load is cut short,
// the count of segments and the RUN address still stand at the end of the third line.
std::vector<Row> loadRows() {
    return {
        {"-l lists a binary load file's blocks, INIT and RUN under its row, and nothing under other files",
         [] { return loadDisk().atr(); },
         {"ls", "-l", "{img}"},
         header + row(" 0", " GAME    .COM", "    4", "     5") +
             "      $2000-$20FF, INIT $2000, $3000-$30FF, RUN $3000\n" + row(" 1", " README  .TXT", "    9", "     1") +
             row(" 2", " BROKEN  .COM", "    A", "     3") + "      $2000-$20FF, damaged at offset 262\n" + loadFree(),
         "",
         0},
        {"a deleted binary load file is not read",
         [] { return loadDisk().atr(); },
         {"ls", "-la", "{img}"},
         deletedHeader + deletedRow(" 0", " GAME    .COM", "    4", "     5", "") +
             "      $2000-$20FF, INIT $2000, $3000-$30FF, RUN $3000\n" +
             deletedRow(" 1", " README  .TXT", "    9", "     1", "") +
             deletedRow(" 2", " BROKEN  .COM", "    A", "     3", "") + "      $2000-$20FF, damaged at offset 262\n" +
             deletedRow(" 3", "\u2500OLD     .COM", "    D", "     5", "whole") + loadFree(),
         "",
         0},
        {"without -l no load is listed",
         [] { return loadDisk().atr(); },
         {"ls", "{img}"},
         header + row(" 0", " GAME    .COM", "    4", "     5") + row(" 1", " README  .TXT", "    9", "     1") +
             row(" 2", " BROKEN  .COM", "    A", "     3") + loadFree(),
         "",
         0},
        {"on SpartaDOS the load stands under the name, past the wider number column",
         [] {
             // UTILS takes two sectors, its map and its directory data, and GAME.COM takes six, a
             // map and five of data. These are the 8 subtracted from the free count of an empty
             // disk in the expected text.
             SpartaBuilder b(128, 720, "MYDISK");
             int utils = b.addDir(SpartaBuilder::mainDir, "UTILS");
             b.addFile(utils, "GAME", "COM", gameFile());
             return b.build().atr();
         },
         {"ls", "-l", "{img}", "UTILS"},
         spartaLongHeader +
             row("   0", " GAME    .COM", "    7", "     534", std::string("00-00-00") + bar + "00:00:00" + bar) +
             "        $2000-$20FF, INIT $2000, $3000-$30FF, RUN $3000\n" + "  " +
             std::to_string(SpartaBuilder(128, 720, "MYDISK").build().le16(1, 13) - 8) + " FREE SECTORS\n",
         "",
         0},
        {"a long load goes on over lines that end before the 80th column",
         [] { return oneFileDisk("MANY", manyBlocks(12)).atr(); },
         {"ls", "-l", "{img}"},
         header + row(" 0", " MANY    .COM", "    4", "     2") +
             "      $1000-$100F, $1100-$110F, $1200-$120F, $1300-$130F, $1400-$140F,\n"
             "      $1500-$150F, $1600-$160F, $1700-$170F, $1800-$180F, $1900-$190F,\n"
             "      $1A00-$1A0F, $1B00-$1B0F, RUN $1000\n" +
             freeAfter(2),
         "",
         0},
        {"a load of more than three lines is cut short, saying how many segments there are",
         [] { return oneFileDisk("HUGE", manyBlocks(40)).atr(); },
         {"ls", "-l", "{img}"},
         header + row(" 0", " HUGE    .COM", "    4", "     7") +
             "      $1000-$100F, $1100-$110F, $1200-$120F, $1300-$130F, $1400-$140F,\n"
             "      $1500-$150F, $1600-$160F, $1700-$170F, $1800-$180F, $1900-$190F,\n"
             "      $1A00-$1A0F, $1B00-$1B0F, $1C00-$1C0F, ... 41 segments in all, RUN $1000\n" +
             freeAfter(7),
         "",
         0},
    };
}

INSTANTIATE_TEST_SUITE_P(Load, Kvdisk, testing::ValuesIn(loadRows()), kvrun::RowTestName);

// The line under a file's row in ls -l, and its load in ls --json, for files that
// load in every way the analysis tells apart: whatever the bytes, a line or none,
// never a failure.
TEST(KvdiskLoad, EveryKindOfBinaryLoadFileGetsItsLineAndDamageItsOffset) {
    const Bytes twoFiftySix = block(0x2000, 0x20FF);
    // The good block ends at offset 262 (2 + 4 + 256), so the tail begins there. That is why the
    // cases with a bad tail expect damage at 262: the offset is where the bad block's header
    // starts, not where the bytes run out.
    auto after = [&](Bytes tail) {
        Bytes b = loadFile({twoFiftySix});
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // The size has to be 2E1h - 2D0h + 1 = 18, and index 10h falls on address 2E0h. The vector is
    // set by a block that is not made for it alone, so the analysis has to look inside the block's
    // data.
    Bytes vectorsAmongData = imgbuild::patternBytes(18);  // 02D0h-02E1h
    vectorsAmongData[0x10] = 0x00;                          // 02E0h-02E1h: RUN $2000
    vectorsAmongData[0x11] = 0x20;
    // A null line and "no segments" are different results: without FF FF at the front the file is
    // no load file and JSON has a null load, but FF FF alone is a load file that loads nothing.
    // Eight zeros could pass for a block from 0000h to 0000h, yet they are expected as damage. In
    // the case of two headers the second is skipped, so the damage is at 4, where a block should
    // begin.
    struct Case {
        const char* name;
        Bytes file;
        const char* line;  // under the row; nullptr for none
        long damagedAt;    // -1 for none
    } cases[] = {
        {"a block cut short", brokenFile(), "$2000-$20FF, damaged at offset 262", 262},
        {"the file ends inside a start address", after({0x00}), "$2000-$20FF, damaged at offset 262", 262},
        {"the file ends inside an end address", after({0x00, 0x30, 0xFF}), "$2000-$20FF, damaged at offset 262", 262},
        {"an end address below the start", after({0x00, 0x30, 0xFF, 0x2F, 1, 2, 3}),
         "$2000-$20FF, damaged at offset 262", 262},
        {"fill at the end", after(Bytes(8, 0x00)), "$2000-$20FF, damaged at offset 262", 262},
        {"a second header between blocks is passed over", after({0xFF, 0xFF, 0x00, 0x30, 0x00, 0x30, 0x42}),
         "$2000-$20FF, $3000-$3000", -1},
        {"a second header and nothing after it", {0xFF, 0xFF, 0xFF, 0xFF}, "damaged at offset 4", 4},
        {"the header alone", {0xFF, 0xFF}, "no segments", -1},
        {"a block that holds the run vector among other bytes is listed with it",
         loadFile({twoFiftySix, block(0x2D0, 0x2E1, vectorsAmongData)}), "$2000-$20FF, $02D0-$02E1, RUN $2000", -1},
        {"each INIT follows the block that loads it",
         loadFile({twoFiftySix, vector(initVector, 0x2000), block(0x3000, 0x30FF), vector(initVector, 0x3000),
                   block(0x4000, 0x40FF), vector(runVector, 0x4000)}),
         "$2000-$20FF, INIT $2000, $3000-$30FF, INIT $3000, $4000-$40FF, RUN $4000", -1},
        {"the last RUN is the one the DOS jumps to",
         loadFile({vector(runVector, 0x2000), twoFiftySix, vector(runVector, 0x2080)}), "$2000-$20FF, RUN $2080", -1},
        {"a file of one FF byte is none", {0xFF}, nullptr, -1},
        {"a file that begins FF FE is none", {0xFF, 0xFE, 0x00, 0x20, 0x00, 0x20, 0x00}, nullptr, -1},
    };
    kvtest::TempDir dir("korvan-kvdisk");
    const std::string img = dir.file("d.atr");
    for (const Case& c : cases) {
        // The same image path is written over for each case, so a command must have finished with
        // it before the next round starts.
        kvtest::writeBytes(img, oneFileDisk("X", c.file).atr());
        const tooltest::RunResult r = kvrun::kvdisk({"ls", "-l", img});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        // The header, the row, then the line under it or the free sectors.
        std::size_t at = r.out.find('\n', r.out.find('\n') + 1) + 1;
        // The inner search finds the end of the header and the outer one the end of the file's
        // row, so this is the third line of the output, without its line break.
        const std::string next = r.out.substr(at, r.out.find('\n', at) - at);
        if (c.line != nullptr) {
            EXPECT_EQ(next, std::string("      ") + c.line) << c.name << "\n" << r.out;
        } else {
            // With no load to show, the free sectors must follow the row directly, so not even an
            // empty line may come between.
            EXPECT_NE(next.find("FREE SECTORS"), std::string::npos) << c.name << "\n" << r.out;
        }
        std::vector<kvtest::Json> recs;
        std::string error;
        // ASSERT leaves the whole test, so the cases after a failure here do not run. The lines
        // below index the records, which would make no sense after a failed parse; the EXPECT
        // checks let the loop go on.
        ASSERT_TRUE(kvtest::parseJsonLines(kvrun::kvdisk({"ls", "--json", img}).out, recs, error)) << error;
        ASSERT_EQ(recs.size(), 1u) << c.name;
        const kvtest::Json& load = recs[0]["load"];
        // The listing and the JSON must agree on what a binary load file is: a line under the row
        // exactly where load is not null.
        EXPECT_EQ(load.isNull(), c.line == nullptr) << c.name;
        // A damaged file needs an offset and some text; the wording is compared in the next test
        // only. For the others both fields must be there as null, including files whose load is
        // itself null.
        if (c.damagedAt >= 0) {
            EXPECT_EQ(load["damaged_at"].number, c.damagedAt) << c.name;
            EXPECT_FALSE(load["damage"].text.empty()) << c.name;
        } else {
            EXPECT_TRUE(load["damaged_at"].isNull() && load["damage"].isNull()) << c.name;
        }
    }
}

// Puts the segments into one string, so a single comparison covers their number, order and
// addresses, and a failure prints them all. $2000-$20FF comes out as [8192,8447]; the casts to
// long keep the numbers whole. at() throws if a segment has fewer than two items.
std::string addressPairs(const kvtest::Json& segments) {
    std::string text;
    for (const kvtest::Json& s : segments.items) {
        text += "[" + std::to_string(static_cast<long>(s.items.at(0).number)) + "," +
                std::to_string(static_cast<long>(s.items.at(1).number)) + "]";
    }
    return text;
}

TEST(KvdiskLoad, JsonGivesEveryBlockTheInitsTheRunAndTheDamageInDecimal) {
    kvtest::TempDir dir("korvan-kvdisk");
    const std::string img = dir.file("d.atr");
    kvtest::writeBytes(img, loadDisk().atr());
    std::vector<kvtest::Json> recs;
    std::string error;
    ASSERT_TRUE(kvtest::parseJsonLines(kvrun::kvdisk({"ls", "--json", "-a", img}).out, recs, error)) << error;
    // The four records follow the slots, with the deleted OLD.COM last because of -a. The indexes
    // below depend on this count, hence ASSERT.
    ASSERT_EQ(recs.size(), 4u);
    const kvtest::Json& game = recs[0]["load"];
    EXPECT_EQ(game.keys(), (std::vector<std::string>{"segments", "init", "run", "damaged_at", "damage"}));
    // In the order of the file: $2000-$20FF, the init vector at 738 (2E2h), $3000-$30FF and the
    // run vector at 736 (2E0h). The listing leaves the two vector blocks out and shows INIT and
    // RUN instead.
    EXPECT_EQ(addressPairs(game["segments"]), "[8192,8447][738,739][12288,12543][736,737]")
        << "the blocks that load the vectors are blocks too";
    ASSERT_EQ(game["init"].items.size(), 1u);
    EXPECT_EQ(game["init"].items[0].number, 0x2000);
    EXPECT_EQ(game["run"].number, 0x3000);
    EXPECT_TRUE(game["damaged_at"].isNull());
    EXPECT_TRUE(recs[1]["load"].isNull()) << "README.TXT is no binary load file";
    const kvtest::Json& broken = recs[2]["load"];
    // Only the complete block is listed. The one cut short appears through damaged_at and damage
    // and not as a segment.
    EXPECT_EQ(addressPairs(broken["segments"]), "[8192,8447]");
    EXPECT_TRUE(broken["init"].items.empty());
    EXPECT_TRUE(broken["run"].isNull());
    EXPECT_EQ(broken["damaged_at"].number, 262);
    EXPECT_EQ(broken["damage"].text, "Truncated file:  missing data in load block (156 bytes missing)")
        << "Brakken's words";
    EXPECT_TRUE(recs[3]["load"].isNull()) << "a deleted entry is not read";
}

// One dump row of 16 zero bytes. The character for ATASCII 0 is the heart, so the right half is
// not blank.
const std::string zeroRow =
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\u2665\n";

// A sector of 128 bytes is eight rows and one of 256 bytes is sixteen, so the argument tells which
// sector size a test expects.
std::string zeroRows(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += zeroRow;
    return s;
}

// In sector 4's first row C1h shows as A and 9Bh as the escape glyph, the characters of 41h and
// 1Bh, as the top bit only means inverse. Sectors that exist are printed even when the command
// ends with 1, for a count past the end or a sector that fails to read. A number outside 1 to
// 65535 is a usage error with status 2, while 721 is a valid number that this disk doesn't have,
// so it gives 1.
std::vector<Row> dumpRows() {
    const std::string sector4 =
        "Sector 4 (0x4)\n"
        "00 41 C1 9B 7D 20 21 22 23 24 25 26 27 28 29 2A \u2665AA\u241b\U0001F8B0 !\"#$%&'()*\n" +
        zeroRows(7);
    return {
        {"inverse bytes show their normal character, 0 the heart", dumpDisk, {"dump", "{img}", "4"}, sector4, "", 0},
        {"a hexadecimal sector number and a count",
         dumpDisk,
         {"dump", "{img}", "0x3", "2"},
         "Sector 3 (0x3)\n" + zeroRows(8) + sector4,
         "",
         0},
        {"the short first sectors of a double-density disk show their zeros",
         [] { return AdosBuilder(AdosBuilder::Density::Double).atr(); },
         {"dump", "{img}", "2"},
         "Sector 2 (0x2)\n" + zeroRows(16),
         "",
         0},
        {"a count past the last sector dumps to the end and fails",
         dumpDisk,
         {"dump", "{img}", "720", "3"},
         "Sector 720 (0x2D0)\n" + zeroRows(8),
         "kvdisk: {img}: the disk ends at sector 720\n",
         1},
        {"a sector of an ATX image shows its status, and what the image holds of one that fails to read",
         protectedImage,
         {"dump", "{img}", "4"},
         "Sector 4 (0x4): weak bits, CRC error\n"
         "00 41 C1 9B 7D 20 21 22 23 24 25 26 27 28 29 2A \u2665AA\u241b\U0001F8B0 !\"#$%&'()*\n" +
             zeroRows(7),
         "kvdisk: {img}: sector 4 cannot be read (weak bits, CRC error); shown as the image holds it\n",
         1,
         "d.atx"},
        {"a missing sector shows zeros, a duplicate the copy a drive reads first",
         protectedImage,
         {"dump", "{img}", "10", "2"},
         "Sector 10 (0xA): missing\n" + zeroRows(8) + "Sector 11 (0xB): 2 copies\n" + zeroRows(8),
         "kvdisk: {img}: sector 10 cannot be read (missing); shown as the image holds it\n",
         1,
         "d.atx"},
        {"a sector outside the disk",
         dumpDisk,
         {"dump", "{img}", "721"},
         "",
         "kvdisk: {img}: sector 721 is outside the disk (1 to 720)\n",
         1},
        {"sector 0 is no sector number",
         dumpDisk,
         {"dump", "{img}", "0"},
         "",
         "kvdisk: dump: a sector and a count are numbers from 1 to 65535 (decimal, or 0x and hexadecimal digits)\n",
         2},
        {"a count is a number",
         dumpDisk,
         {"dump", "{img}", "4", "two"},
         "",
         "kvdisk: dump: a sector and a count are numbers from 1 to 65535 (decimal, or 0x and hexadecimal digits)\n",
         2},
    };
}

INSTANTIATE_TEST_SUITE_P(Dump, Kvdisk, testing::ValuesIn(dumpRows()), kvrun::RowTestName);

// The real images, made by another program.
TEST(KvdiskReal, ListingsOfTheRealImages) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    // Rows are written out with the divider in place, not built by row(), so they also check the
    // layout itself. The last length, 128, is in bytes as on any SpartaDOS disk; the others count
    // sectors. A null freeLine leaves the free count of that image unchecked.
    struct Case {
        const char* image;
        const char* firstRow;  // after the header
        const char* freeLine;
    } cases[] = {
        {"dos_sd_test1.atr", "   0│ A128    .DAT│    4│     2│\n", "  655 FREE SECTORS\n"},
        {"dos_dd_test1.atr", "   0│ A128    .DAT│    4│     1│\n", nullptr},
        {"dos_ed_test1.atr", "   0│ A128    .DAT│    4│     2│\n", nullptr},
        {"sd_sd_test1.atr", "     0│ A128    .DAT│   28│     128│21-02-17│17:33:02│\n", "  660 FREE SECTORS\n"},
    };
    for (const Case& c : cases) {
        const tooltest::RunResult r = kvrun::kvdisk({"ls", "-l", kvtest::sharedFixture(c.image)});
        EXPECT_EQ(r.status, 0) << c.image;
        // Holds all the output after the header line. The comparison cuts it to the length of
        // firstRow, so the entries after the first are not looked at.
        const std::string firstLineEnd = r.out.substr(r.out.find('\n') + 1);
        EXPECT_EQ(firstLineEnd.substr(0, std::string(c.firstRow).size()), c.firstRow) << c.image;
        if (c.freeLine != nullptr) {
            EXPECT_NE(r.out.find(c.freeLine), std::string::npos) << c.image << "\n" << r.out;
        }
    }
}


TEST(KvdiskReal, ARealBinaryLoadFilePutOnAnImageListsItsLoad) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    kvtest::TempDir dir("korvan-kvdisk");
    const std::string img = dir.file("d.atr");
    // ASSERT, because each later step works on the image that this one creates; likewise for the
    // put, without which there is no file to list.
    ASSERT_EQ(kvrun::kvdisk({"new", "dos2-sd", img}).status, 0);
    ASSERT_EQ(kvrun::kvdisk({"put", img, kvtest::sharedFixture("air_defense_v18.xex")}).status, 0);
    // Its RUN address comes first, in a block of its own, then the game.
    const tooltest::RunResult r = kvrun::kvdisk({"ls", "-l", img});
    EXPECT_EQ(r.status, 0) << r.err;
    // The divider and the line break before the load tie it to the line right under the file's
    // row. RUN stands last in the listing although its block is first in the file, and that block
    // is not shown as a range.
    EXPECT_NE(r.out.find(std::string(bar) + "\n      $6000-$6BD3, RUN $6000\n"), std::string::npos) << r.out;
    std::vector<kvtest::Json> recs;
    std::string error;
    ASSERT_TRUE(kvtest::parseJsonLines(kvrun::kvdisk({"ls", "--json", img}).out, recs, error)) << error;
    ASSERT_EQ(recs.size(), 1u);
    // JSON keeps the order of the file, so the run vector's block (2E0h-2E1h) comes before the
    // game's, where 24576 is $6000 and 27603 is $6BD3.
    EXPECT_EQ(addressPairs(recs[0]["load"]["segments"]), "[736,737][24576,27603]");
    EXPECT_EQ(recs[0]["load"]["run"].number, 0x6000);
    EXPECT_TRUE(recs[0]["load"]["damaged_at"].isNull());
}

}  // namespace
