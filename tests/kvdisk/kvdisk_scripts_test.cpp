// kvdisk as scripts use it: "-" for standard input and output, --text both ways,
// --dry-run leaving everything byte-identical while telling the sectors a real
// run writes, the JSON of every command against the fields man kvdisk documents,
// the checker's codes, diff, and the shell's completion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "disk/fscheck.h"
#include "disk/repair.h"
#include "kvrun.h"
#include "tests/support/files.h"
#include "tests/support/json.h"
#include "tests/support/tempdir.h"

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::SpartaBuilder;
using kvtest::Json;
using kvtest::TempDir;

namespace {

// The built program's path, set by the build. kvFrom hands it to the shell as a command, and
// completions takes its folder for PATH.
const std::string kvdiskPath = KVDISK_PATH;

tooltest::RunResult kv(const std::vector<std::string>& args) {
    return kvrun::kvdisk(args);
}

// kvdisk with its standard input from the file at input.
tooltest::RunResult kvFrom(const std::string& input, const std::vector<std::string>& args) {
    // The shell takes the first word after the script as $0 and the rest as "$@", so "$0" "$@"
    // runs kvdisk with its arguments untouched, spaces and all. The input's path travels in the
    // environment instead, where it cannot be mistaken for an argument and needs no quoting.
    // RunProgram's list starts with the program's own name, hence the leading "sh".
    std::vector<std::string> argv{"sh", "-c", "\"$0\" \"$@\" <\"$KVDISK_INPUT\"", kvdiskPath};
    argv.insert(argv.end(), args.begin(), args.end());
    // This sets the variable in the test process itself, for the child shell to inherit; it is
    // taken away again after the run so that later runs do not see it.
    setenv("KVDISK_INPUT", input.c_str(), 1);
    tooltest::RunResult r = tooltest::RunProgram("/bin/sh", argv);
    unsetenv("KVDISK_INPUT");
    return r;
}

// GAME.COM (250 bytes) and README.TXT (Atari text) on Atari DOS 2.x.
Bytes adosImage() {
    // 250 bytes fill exactly two single density sectors, each with 125 bytes of data and 3 of
    // linkage, and the JSON test counts on that length of 2. README.TXT holds 12 bytes: two ends
    // of line (0x9b) and a tab (0x7f) among the letters.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", imgbuild::patternBytes(250));
    b.addFile("README", "TXT", kvrun::bytes("ONE\x9bTWO\x7fTAB\x9b"));
    return b.atr();
}

// UTILS/TOOL.COM, README.TXT dated 24 December 1987 18:30:05, and UTILS/DEEP.
Bytes spartaImage() {
    SpartaBuilder b(128, 720, "MYDISK");
    // addDir returns a number that later calls take as the parent. The order of the calls matters
    // to the tests: UTILS goes into the main directory before README.TXT, and the JSON test reads
    // the records of ls by that position.
    int utils = b.addDir(SpartaBuilder::mainDir, "UTILS");
    b.addFile(utils, "TOOL", "COM", imgbuild::patternBytes(1000));
    int readme = b.addFile(SpartaBuilder::mainDir, "README", "TXT", kvrun::bytes("123456789"));
    // Day, month and year of the century, then hour, minute and second, which ls --json must give
    // as 1987-12-24 and 18:30:05. README.TXT alone is given a date, so UTILS can stand for an
    // entry without one.
    const std::uint8_t date[3] = {24, 12, 87}, time[3] = {18, 30, 5};
    b.setEntryDate(readme, date, time);
    b.addDir(utils, "DEEP");
    return b.build().atr();
}

// Returns the path it wrote to, so a test can build an image and name it in one line. This is the
// helper on the PC side; kvdisk's own put is run through kv.
std::string put(const TempDir& dir, const std::string& name, const Bytes& b) {
    kvtest::writeBytes(dir.file(name), b);
    return dir.file(name);
}

// Parses standard output as one JSON value a line. A line that does not parse fails the test but
// does not stop it, and the caller gets what was collected, so tests that pick records by index
// assert the count first.
std::vector<Json> records(const tooltest::RunResult& r) {
    std::vector<Json> out;
    std::string error;
    EXPECT_TRUE(kvtest::parseJsonLines(r.out, out, error)) << error << "\n" << r.out;
    return out;
}

// --- standard input and output ------------------------------------------------

TEST(KvdiskStreams, DashIsStandardInputForPutAndStandardOutputForGet) {
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "d.atr", adosImage());
    const std::string data(3000, 'x');
    // 3003 bytes with the "end" below: 24 full sectors of 125 and 3 bytes in a 25th. The different
    // tail shows a stream that was cut off or lost its last piece.
    kvtest::writeFile(dir.file("in"), data + "end");
    // The name is given in small letters and read back in capitals, so --as has to turn it into a
    // name of the disk as a PC file's name is turned.
    tooltest::RunResult in = kvFrom(dir.file("in"), {"put", img, "-", "--as", "piped.dat"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(kv({"cat", img, "PIPED.DAT"}).out, data + "end");
    const tooltest::RunResult out = kv({"get", img, "PIPED.DAT", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, data + "end");
    EXPECT_FALSE(kvtest::fileExists(dir.file("-"))) << "no file named -";
    // Several names before the dash follow one another, as cat gives them.
    EXPECT_EQ(kv({"get", img, "GAME.COM", "PIPED.DAT", "-"}).out, kv({"cat", img, "GAME.COM", "PIPED.DAT"}).out);
}

TEST(KvdiskStreams, DashThatCannotBeUsedIsAUsageError) {
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "d.atr", adosImage());
    // Read once before the whole table and compared once after it: a usage error has to be found
    // before the image is touched, whichever row raises it.
    const Bytes before = kvtest::readBytes(img);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"put - without --as", {"put", img, "-"}, "kvdisk: put: - (standard input) needs --as NAME\n"},
        {"get - without a name", {"get", img, "-"},
         "kvdisk: get: - (standard output) follows one NAME or more, and takes neither -C nor --json\n"},
        {"get - with -C", {"get", img, "GAME.COM", "-", "-C", dir.path()},
         "kvdisk: get: - (standard output) follows one NAME or more, and takes neither -C nor --json\n"},
        {"get - with --json", {"get", img, "GAME.COM", "-", "--json"},
         "kvdisk: get: - (standard output) follows one NAME or more, and takes neither -C nor --json\n"},
        {"--text with --convert", {"get", img, "README.TXT", "--text", "--convert", "tessaro"},
         "kvdisk: --text and --convert do not go together: a converter takes the Atari file's bytes\n"},
    };
    for (const Case& c : cases) {
        const tooltest::RunResult r = kv(c.args);
        // Status 2 is kept for wrong usage; commands that fail at their work give 1, as the JSON
        // table further down expects.
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        // Under --json the message is a record as well.
        const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
        EXPECT_EQ(r.out.empty(), !json) << c.name;
    }
    EXPECT_EQ(kvtest::readBytes(img), before);
}

// --- text ---------------------------------------------------------------------

TEST(KvdiskText, PutAndGetTurnLineEndsAndTabsAsTheConvertersDo) {
    // pcBack is a field of its own because the way back is not always exact: CR LF goes in as one
    // 0x9b and comes out as a line feed alone. In the tab row the literal is split before the B,
    // since B is a hex digit and "\x7fB" would be read as a single escape.
    struct Case {
        const char* name;
        std::string pc;      // put --text from this
        std::string atari;   // what the disk holds then
        std::string pcBack;  // what get --text gives back
    } cases[] = {
        {"line feeds are Atari ends of line", "ONE\nTWO\n", "ONE\x9bTWO\x9b", "ONE\nTWO\n"},
        {"CR LF is one end of line", "ONE\r\nTWO\r\n", "ONE\x9bTWO\x9b", "ONE\nTWO\n"},
        {"a carriage return alone is kept", "A\rB", "A\rB", "A\rB"},
        {"tabs are Atari tabs", "A\tB\n", "A\x7f" "B\x9b", "A\tB\n"},
        {"other bytes are kept, the last line without its end too", "\x01\xff\x80x", "\x01\xff\x80x",
         "\x01\xff\x80x"},
        {"an empty file", "", "", ""},
    };
    for (const Case& c : cases) {
        // A new folder and image for each row, so that no T.TXT or S.TXT of an earlier row is in
        // the way of put, which is run here without -f.
        TempDir dir("korvan-kvdisk");
        const std::string img = put(dir, "d.atr", adosImage());
        kvtest::writeFile(dir.file("t.txt"), c.pc);
        ASSERT_EQ(kv({"put", img, dir.file("t.txt"), "--text"}).status, 0) << c.name;
        // cat without --text gives the stored bytes, so this checks what put wrote on its own.
        // Were both directions wrong in matching ways, the round trip below would still pass.
        EXPECT_EQ(kv({"cat", img, "T.TXT"}).out, c.atari) << c.name;
        EXPECT_EQ(kv({"cat", img, "T.TXT", "--text"}).out, c.pcBack) << c.name;
        ASSERT_EQ(kv({"get", img, "T.TXT", "--text", "-C", dir.path(), "-f"}).status, 0) << c.name;
        EXPECT_EQ(kvtest::readFile(dir.file("T.TXT")), c.pcBack) << c.name;
        // Standard input takes the same way.
        ASSERT_EQ(kvFrom(dir.file("t.txt"), {"put", img, "-", "--as", "S.TXT", "--text"}).status, 0) << c.name;
        EXPECT_EQ(kv({"cat", img, "S.TXT"}).out, c.atari) << c.name;
    }
}

// --- dry runs -------------------------------------------------------------------

// The sectors of two images that differ, as "[[a,b],...]".
std::string changedSectors(const Bytes& a, const Bytes& b, unsigned bps) {
    // Runs of neighbouring sectors as first and last, both included: changes in 4, 5, 6 and 361
    // give [[4,6],[361,361]], and no change gives [].
    std::vector<std::pair<unsigned, unsigned>> runs;
    // Sectors count from 1 and follow the 16-byte ATR header, so sector s ends at 16 + s * bps.
    // For 92176 bytes and 128 a sector the last one is 720, since 16 + 720 * 128 = 92176. This
    // takes all sectors to be of one size; it does not fit an image whose first three sectors are
    // stored shorter than the rest. The shorter image sets the end.
    for (unsigned s = 1; 16 + s * std::size_t{bps} <= std::min(a.size(), b.size()); ++s) {
        const std::size_t at = 16 + (s - 1) * std::size_t{bps};
        if (!std::equal(a.begin() + at, a.begin() + at + bps, b.begin() + at)) {
            // A sector right after the last run lengthens it; any other starts a run of its own.
            // Sectors come in rising order, so looking at the last run is enough.
            if (!runs.empty() && runs.back().second + 1 == s) {
                runs.back().second = s;
            } else {
                runs.emplace_back(s, s);
            }
        }
    }
    std::string out = "[";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        out += (i ? ",[" : "[") + std::to_string(runs[i].first) + "," + std::to_string(runs[i].second) + "]";
    }
    return out + "]";
}

// Writes kvdisk's own sector list in exactly the form of changedSectors, without spaces, so that
// the two compare as strings and a failure prints both lists. Each item has to be a pair of
// numbers, first and last sector.
std::string runsJson(const Json& sectors) {
    std::string out = "[";
    for (std::size_t i = 0; i < sectors.items.size(); ++i) {
        out += (i ? ",[" : "[") + std::to_string(static_cast<unsigned>(sectors.items[i].items[0].number)) + "," +
               std::to_string(static_cast<unsigned>(sectors.items[i].items[1].number)) + "]";
    }
    return out + "]";
}

// A dry run of put and rm leaves the image byte for byte as it was and tells the
// sectors that the same command then writes.
TEST(KvdiskDryRun, PutAndRmTellTheSectorsARealRunWritesAndWriteNone) {
    struct Case {
        const char* name;
        // A function rather than the bytes, so that each row builds its image when its turn comes.
        std::function<Bytes()> image;
        std::vector<std::string> args;  // after the image; {dir}: the row's folder
    } cases[] = {
        {"put onto Atari DOS 2.x", adosImage, {"put", "{img}", "{dir}/new.dat"}},
        {"put replacing a file", adosImage, {"put", "{img}", "{dir}/new.dat", "--as", "GAME.COM", "-f"}},
        {"put onto SpartaDOS, into a subdirectory", spartaImage, {"put", "{img}", "{dir}/new.dat", "-d", "UTILS"}},
        {"rm on Atari DOS 2.x", adosImage, {"rm", "{img}", "GAME.COM"}},
        {"rm on SpartaDOS", spartaImage, {"rm", "{img}", "UTILS/TOOL.COM"}},
    };
    for (const Case& c : cases) {
        TempDir dir("korvan-kvdisk");
        const std::string img = put(dir, "d.atr", c.image());
        kvtest::writeBytes(dir.file("new.dat"), imgbuild::patternBytes(700, 3));
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            // Only these two whole arguments are replaced; anything else passes as it stands. A
            // row that needs another path in the folder needs another case here.
            args.push_back(a == "{img}" ? img : a == "{dir}/new.dat" ? dir.file("new.dat") : a);
        }
        const Bytes before = kvtest::readBytes(img);
        // Rewriting the image with the same bytes would pass the comparison of contents; the time
        // of the last change gives it away.
        struct stat st0;
        stat(img.c_str(), &st0);
        std::vector<std::string> dry = args;
        // The options are added at the end of the same arguments, so the dry run and the real run
        // below differ in nothing else.
        dry.insert(dry.end(), {"--dry-run", "--json"});
        const tooltest::RunResult d = kv(dry);
        ASSERT_EQ(d.status, 0) << c.name << "\n" << d.err;
        EXPECT_EQ(kvtest::readBytes(img), before) << c.name << ": the image is as it was";
        struct stat st1;
        stat(img.c_str(), &st1);
        EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec) << c.name << ": not even written unchanged";
        std::vector<Json> told = records(d);
        ASSERT_EQ(told.size(), 1u) << c.name << "\n" << d.out;
        EXPECT_TRUE(told[0]["dry_run"].boolean) << c.name;
        // The real run works on the very file that the dry run left alone, which keeps before
        // valid as the starting point for both.
        const tooltest::RunResult real = kv(args);
        ASSERT_EQ(real.status, 0) << c.name << "\n" << real.err;
        // The lists must be equal, not merely overlap: a sector that the dry run names but whose
        // bytes stay the same fails too. The 128 holds because both image builders use sectors of
        // that size; a row with another size would have to bring its own.
        EXPECT_EQ(runsJson(told[0]["sectors"]), changedSectors(before, kvtest::readBytes(img), 128)) << c.name;
    }
}

TEST(KvdiskDryRun, EveryCommandThatMakesAFileMakesNoneAndSaysWhatItWould) {
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "d.atr", adosImage());
    const Bytes before = kvtest::readBytes(img);
    struct Case {
        std::vector<std::string> args;
        // The sizes follow from the format: an ATR of 720 sectors is 16 + 720 * 128 = 92176 bytes,
        // and the XFD of the same disk has no header and so is 92160.
        std::string out;  // the start of what it says
    } cases[] = {
        {{"new", "dos2-sd", dir.file("n.atr")}, "would write " + dir.file("n.atr") + " (dos2-sd: 720 sectors of 128"},
        {{"new", "sparta-hd", dir.file("h.atr")}, "would write " + dir.file("h.atr") + " (sparta-hd: 65535 sectors"},
        {{"copy", img, dir.file("c.atr")}, "would write " + dir.file("c.atr") + " (720 sectors of 128 bytes, 92176"},
        {{"xfd", img, dir.file("x.xfd")}, "would write " + dir.file("x.xfd") + " (92160 bytes)"},
        {{"get", img, "*.*", "-C", dir.path()}, "would write " + dir.file("GAME.COM") + " (250 bytes of GAME.COM)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-n");
        // Taken anew for each row, and compared as a list of names, so a file made under an
        // unexpected name or left behind as a temporary is noticed as well.
        const std::vector<std::string> namesBefore = kvtest::namesIn(dir.path());
        const tooltest::RunResult r = kv(args);
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        // rfind with position 0 asks whether the output starts with the text. What follows is left
        // open, such as the further lines that get prints for the other files matching *.*.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_EQ(kvtest::namesIn(dir.path()), namesBefore) << args[0] << " made a file";
    }
    EXPECT_EQ(kvtest::readBytes(img), before);
}

// -v tells the steps on standard error, and nothing else changes.
TEST(KvdiskVerbose, TellsTheStepsOnStandardError) {
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "d.atr", adosImage());
    kvtest::writeFile(dir.file("a.txt"), "hello");
    const tooltest::RunResult r = kv({"put", "-v", img, dir.file("a.txt")});
    EXPECT_EQ(r.status, 0);
    // Standard output stays empty even with -v, so a script that reads it is not disturbed by the
    // steps.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kvdisk: " + img + ": " + dir.file("a.txt") + " as A.TXT (5 bytes)\n"), std::string::npos)
        << r.err;
    // The sector numbers are left out of the comparison, as they depend on where the file lands.
    EXPECT_NE(r.err.find("kvdisk: " + img + ": wrote sectors "), std::string::npos) << r.err;
    // This removes the file that the verbose run put, so it also needs that run to have worked.
    EXPECT_EQ(kv({"rm", img, "A.TXT"}).err, "") << "quiet without -v";
}

// --- JSON against the manual -------------------------------------------------------

// The fields that man kvdisk documents for each command's records, and each
// one's types: "(string or null)" gives {"string", "null"}.
std::map<std::string, std::vector<std::pair<std::string, std::set<std::string>>>> documentedFields() {
    // Reads the troff source of the page, not its printed form, so the parsing below depends on
    // how the macros are written there.
    const std::string page = kvtest::readFile(KVDISK_MAN_PAGE);
    // Without a JSON section start is npos, the loop does not run and the map stays empty;
    // expectDocumented then fails for the command by name.
    const std::size_t start = page.find("\n.SH JSON\n");
    const std::size_t end = page.find("\n.SH ", start + 1);
    std::map<std::string, std::vector<std::pair<std::string, std::set<std::string>>>> fields;
    // A section of several commands ('.SS "lock", "unlock"') gives each of them its fields.
    std::vector<std::string> commands;
    // from stays on the line break before the line to be read, which is why the line starts at
    // from + 1.
    std::size_t from = start;
    while (from < end) {
        std::size_t eol = page.find('\n', from + 1);
        const std::string line = page.substr(from + 1, eol - from - 1);
        from = eol;
        // An empty line fails the first test, so back() is not called on it. A heading that does
        // not have this form leaves the commands of the one before in force.
        if (line.rfind(".SS \"", 0) == 0 && line.back() == '"') {
            commands.clear();
            // Cuts the five characters up to the first name and the closing quote: .SS "lock",
            // "unlock" leaves lock", "unlock. The loop splits that at each quote, comma, space,
            // quote, four characters long, and gives lock and unlock.
            const std::string names = line.substr(5, line.size() - 6);
            for (std::size_t p = 0; p != std::string::npos;) {
                const std::size_t q = names.find("\", \"", p);
                commands.push_back(names.substr(p, q == std::string::npos ? q : q - p));
                p = q == std::string::npos ? q : q + 4;
            }
        } else if (!commands.empty() && line.rfind(".BR ", 0) == 0 && line.find(" (") != std::string::npos) {
            // .BR name ", " other " (type or null)": the words outside the quotes
            // are the names, the last quoted part the types.
            const std::size_t open = line.rfind(" (");
            // For .BR size " (number or null)" the text between the brackets is "number or null",
            // and splitting at " or " gives the set of number and null. The last bracket of the
            // line is taken, so an earlier one does no harm.
            std::set<std::string> types;
            std::string t = line.substr(open + 2, line.rfind(')') - open - 2);
            for (std::size_t p = 0; p != std::string::npos;) {
                std::size_t q = t.find(" or ", p);
                types.insert(t.substr(p, q == std::string::npos ? q : q - p));
                p = q == std::string::npos ? q : q + 4;
            }
            const std::string body = line.substr(4);
            bool quoted = false;
            std::string part;
            // Every quote ends a part and switches between outside and inside. The quote added to
            // the body ends the last part too, which would otherwise be lost where the line does
            // not close with a quoted piece. Traced on name ", " other " (string)": name is kept,
            // the comma dropped, other kept and the type dropped.
            for (char ch : body + "\"") {
                if (ch != '"') {
                    part += ch;
                    continue;
                }
                if (!quoted) {
                    std::istringstream words(part);
                    for (std::string w; words >> w;) {
                        // Appended in the order of the page, which expectDocumented compares with
                        // the order of the keys in the record. All names on one line share that
                        // line's types.
                        for (const std::string& command : commands) fields[command].emplace_back(w, types);
                    }
                }
                quoted = !quoted;
                part.clear();
            }
        }
    }
    return fields;
}

// Each record has exactly the documented keys in their order, each of a type
// the manual gives it; in a record of a failure every key but image and error
// is null.
void expectDocumented(const std::string& command, const std::vector<Json>& recs, const std::string& why) {
    // The page is parsed at the first call and kept for the rest.
    static const auto fields = documentedFields();
    auto it = fields.find(command);
    // ASSERT leaves this function only; the test that called it goes on with its next row.
    ASSERT_NE(it, fields.end()) << command << " is not in man kvdisk's JSON section";
    std::vector<std::string> keys;
    for (const auto& f : it->second) keys.push_back(f.first);
    for (const Json& r : recs) {
        EXPECT_EQ(r.keys(), keys) << command << ": " << why;
        // A record counts as a failure when its error is set, whatever the exit status was.
        const bool failure = !r["error"].isNull();
        for (const auto& f : it->second) {
            // In a failure the other keys must be null even where the manual does not list null
            // among their types, so the type check is skipped for them. image and error are still
            // checked against their documented types.
            if (failure && f.first != "image" && f.first != "error") {
                EXPECT_TRUE(r[f.first].isNull()) << command << "." << f.first << " in a failure: " << why;
                continue;
            }
            EXPECT_EQ(f.second.count(r[f.first].typeName()), 1u)
                << command << "." << f.first << " is " << r[f.first].typeName() << ": " << why;
        }
    }
}

TEST(KvdiskJson, EveryCommandsRecordsHaveTheDocumentedFieldsAndTypes) {
    TempDir dir("korvan-kvdisk");
    const std::string ados = put(dir, "a.atr", adosImage());
    const std::string sparta = put(dir, "s.atr", spartaImage());
    // A binary load file of one block, and one cut short: their load is an object.
    AdosBuilder loads(AdosBuilder::Density::Single);
    loads.addFile("ONE", "COM", {0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 0x60});
    // Start and end addresses are stored low byte first. Here the block runs from 0x2000 to 0x20FF
    // and would need 256 bytes, but one follows. In ONE both addresses are 0x2000, so its one byte
    // is the whole block.
    loads.addFile("CUT", "COM", {0xFF, 0xFF, 0x00, 0x20, 0xFF, 0x20, 0x60});
    const std::string loadFiles = put(dir, "l.atr", loads.atr());
    kvtest::writeFile(dir.file("p.txt"), "text\n");
    // The rows run in order on the same images and build on each other: rm takes the P.TXT that
    // put added, the sector diff with status 0 needs the c.atr made by copy and no change to the
    // first image since, and the second new of n.atr fails because the first one made it. Moving
    // or adding a row can change what later rows find.
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"info", "--json", ados}, 0},
        {{"info", "--json", sparta}, 0},
        {{"ls", "--json", "-a", ados}, 0},
        {{"ls", "--json", sparta}, 0},
        {{"ls", "--json", sparta, "UTILS"}, 0},
        {{"ls", "--json", loadFiles}, 0},
        {{"get", "--json", ados, "*.*", "-C", dir.path()}, 0},
        {{"put", "--json", ados, dir.file("p.txt")}, 0},
        {{"put", "--json", "-n", sparta, dir.file("p.txt")}, 0},
        {{"rm", "--json", ados, "P.TXT"}, 0},
        {{"mv", "--json", sparta, "UTILS/TOOL.COM", "TOOLS.COM"}, 0},
        {{"lock", "--json", ados, "*.*"}, 0},
        {{"unlock", "--json", "-n", ados, "GAME.COM"}, 0},
        {{"rmdir", "--json", sparta, "UTILS/DEEP"}, 0},
        {{"new", "--json", "dos2-dd", dir.file("n.atr")}, 0},
        {{"new", "--json", "-n", "sparta-hd", dir.file("h.atr")}, 0},
        {{"mkimage", "--json", dir.file("m.atr"), "--from", dir.path()}, 0},
        {{"mkimage", "--json", "-n", dir.file("m2.atr"), "--from", dir.path(), "--label", "M"}, 0},
        {{"copy", "--json", ados, dir.file("c.atr")}, 0},
        {{"convert", "--json", ados, dir.file("v.dcm")}, 0},
        {{"convert", "--json", "-n", ados, dir.file("v.xfd")}, 0},
        {{"xfd", "--json", ados, dir.file("x.xfd")}, 0},
        {{"check", "--json", ados, sparta}, 0},
        {{"dump", "--json", ados, "1", "2"}, 0},
        {{"diff", "--json", ados, sparta}, 1},
        {{"diff", "--json", "--sectors", ados, dir.file("c.atr")}, 0},
        {{"diff", "--json", "--sectors", ados, sparta}, 1},
        // Failures are records of the same keys.
        {{"info", "--json", dir.file("none.atr")}, 1},
        {{"ls", "--json", sparta, "NONE"}, 1},
        {{"get", "--json", ados, "NONE.DAT"}, 1},
        {{"put", "--json", ados, dir.file("none.txt")}, 1},
        {{"rm", "--json", ados, "NONE.DAT"}, 1},
        {{"mkdir", "--json", ados, "NEW"}, 1},
        {{"rmdir", "--json", sparta, "UTILS"}, 1},
        {{"mv", "--json", ados, "GAME.COM", "README.TXT"}, 1},
        {{"lock", "--json", ados, "NONE.DAT"}, 1},
        {{"unlock", "--json", ados, "NONE.DAT"}, 1},
        {{"new", "--json", "dos2-dd", dir.file("n.atr")}, 1},
        {{"mkimage", "--json", dir.file("m3.atr"), "--from", dir.file("none")}, 1},
        {{"copy", "--json", dir.file("none.atr"), dir.file("c2.atr")}, 1},
        {{"dcm", "--json", ados, dir.file("d.atr")}, 1},
        {{"convert", "--json", dir.file("none.atr"), dir.file("v2.dcm")}, 1},
        {{"xfd", "--json", sparta + "x", dir.file("x2.xfd")}, 1},
        {{"check", "--json", dir.file("none.atr")}, 1},
        {{"dump", "--json", ados, "800"}, 1},
        {{"diff", "--json", ados, dir.file("none.atr")}, 1},
    };
    for (const Case& c : cases) {
        std::string line;
        // The command line as text, to name the row in each failure message.
        for (const std::string& a : c.args) line += " " + a;
        const tooltest::RunResult r = kv(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        std::vector<Json> recs = records(r);
        // Only diff says nothing when all is well: there is no difference to tell.
        EXPECT_TRUE(!recs.empty() || (c.args[0] == "diff" && c.status == 0)) << line;
        expectDocumented(c.args[0], recs, line);
        for (const Json& rec : recs) {
            // diff's differences are results of a status 1.
            if (c.args[0] != "diff") {
                // Holds in both directions: a command that succeeds may not set error in a record,
                // and one that fails may not give a record without it.
                EXPECT_EQ(rec["error"].isNull(), c.status == 0) << line << "\n" << r.out;
            }
            EXPECT_FALSE(rec["image"].isNull()) << line;
        }
        if (c.status != 0 && c.args[0] != "diff" && !recs.empty()) {
            // Each message on standard error is one record.
            const std::size_t last = r.err.rfind("kvdisk: ");
            // The last "kvdisk: " starts the last message, and the 8 characters of that prefix are
            // skipped; the rest, with its line break, must be the error of the last record. diff
            // is left out because its status 1 may mean a difference, with no message at all.
            ASSERT_NE(last, std::string::npos) << line;
            EXPECT_EQ(recs.back()["error"].text + "\n", r.err.substr(last + 8)) << line;
        }
    }
}

TEST(KvdiskJson, DatesAreIsoAndSizesAndChecksumsAreTheFilesOwn) {
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "s.atr", spartaImage());
    std::vector<Json> recs = records(kv({"ls", "--json", img}));
    // Only the main directory is listed, so what UTILS holds adds no records, and the directory's
    // own order puts UTILS first and README.TXT second.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["path"].text, "UTILS");
    EXPECT_TRUE(recs[0]["date"].isNull()) << "00-00-00 is no date";
    EXPECT_TRUE(recs[0]["time"].isNull());
    EXPECT_TRUE(recs[0]["size"].isNull()) << "a directory";
    EXPECT_EQ(recs[1]["date"].text, "1987-12-24");
    EXPECT_EQ(recs[1]["time"].text, "18:30:05");
    EXPECT_EQ(recs[1]["size"].number, 9);
    EXPECT_EQ(recs[1]["crc32"].text, "cbf43926") << "the CRC-32 of \"123456789\"";
    const std::string ados = put(dir, "a.atr", adosImage());
    recs = records(kv({"ls", "--json", ados}));
    ASSERT_EQ(recs.size(), 2u);
    // length is counted in sectors and size in bytes: 250 bytes at 125 a sector make 2.
    EXPECT_EQ(recs[0]["length"].number, 2) << "sectors";
    EXPECT_EQ(recs[0]["size"].number, 250) << "bytes";
    EXPECT_TRUE(recs[0]["date"].isNull());
}

// --- the checker's codes -----------------------------------------------------------------

// The codes listed in a section of the manual, each after ".TP" and ".B".
std::set<std::string> codesOfSection(const std::string& page, const std::string& title) {
    const std::size_t start = page.find("\n.SH " + title + "\n");
    // The section runs to the next .SH heading or, if it is the last, to the end of the page. A
    // title that is not on the page makes substr throw, which fails the test instead of giving an
    // empty list.
    const std::string section = page.substr(start, page.find("\n.SH ", start + 1) - start);
    std::set<std::string> listed;
    for (std::size_t at = 0; (at = section.find("\n.TP\n.B ", at)) != std::string::npos;) {
        // Steps over the 8 characters of the match to the code itself, which runs to the end of
        // its line.
        at += 8;
        std::string code = section.substr(at, section.find('\n', at) - at);
        // troff writes a hyphen that must stay a plain minus as \-, so sector\-shared on the page
        // becomes sector-shared, as the program has it.
        for (std::size_t d; (d = code.find("\\-")) != std::string::npos;) code.replace(d, 2, "-");
        listed.insert(code);
    }
    return listed;
}

TEST(KvdiskFixCodes, TheManualListsEveryRepairCode) {
    std::set<std::string> codes;
    for (const TRepairCode& c : repairCodes()) codes.insert(c.code);
    // Compared as whole sets, so a code missing from the manual fails, and so does one that the
    // manual lists but the program no longer has.
    EXPECT_EQ(codesOfSection(kvtest::readFile(KVDISK_MAN_PAGE), "REPAIR CODES"), codes);
}

TEST(KvdiskCheckCodes, TheManualListsEveryCodeAndFindingsCarryCodeSectorsAndFile) {
    const std::set<std::string> listed = codesOfSection(kvtest::readFile(KVDISK_MAN_PAGE), "FINDING CODES");
    std::set<std::string> codes;
    for (const TCheckerCode& c : checkerCodes()) codes.insert(c.code);
    EXPECT_EQ(listed, codes);

    // Two files that share sector 4.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "DAT", imgbuild::patternBytes(100));
    b.addFile("B", "DAT", imgbuild::patternBytes(100));
    // Entry 1 is B, the second file added. It now claims one sector starting at 4, where A begins;
    // 100 bytes fit in one sector, so the count of 1 agrees with the file's size.
    b.setEntry(1, 0x42, 1, 4, "B", "DAT");
    TempDir dir("korvan-kvdisk");
    const std::string img = put(dir, "d.atr", b.atr());
    std::vector<Json> recs = records(kv({"check", "--json", img}));
    // One record for each image, with all its findings in a list inside it.
    ASSERT_EQ(recs.size(), 1u);
    const Json& findings = recs[0]["findings"];
    ASSERT_FALSE(findings.items.empty());
    std::set<std::string> seen;
    // Redirecting B may bring other findings along, so the loop allows them as long as their codes
    // are known, and collects the codes to make sure after it that the shared sector was among
    // them.
    for (const Json& f : findings.items) {
        EXPECT_EQ(codes.count(f["code"].text), 1u) << f["code"].text;
        seen.insert(f["code"].text);
        if (f["code"].text == "sector-shared") {
            EXPECT_EQ(runsJson(f["sectors"]), "[[4,4]]");
            // The finding names the later of the two files in the directory, not A, which held the
            // sector first.
            EXPECT_EQ(f["file"].text, "B.DAT");
        }
    }
    EXPECT_EQ(seen.count("sector-shared"), 1u);
}

// --- diff --------------------------------------------------------------------------------

TEST(KvdiskDiff, EqualImagesGiveNothingAndChangesAreToldFileByFileAndSectorBySector) {
    TempDir dir("korvan-kvdisk");
    const std::string a = put(dir, "a.atr", spartaImage());
    const std::string same = put(dir, "same.atr", spartaImage());
    EXPECT_EQ(kv({"diff", a, same}).out, "");
    EXPECT_EQ(kv({"diff", a, same}).status, 0);
    EXPECT_EQ(kv({"diff", "--sectors", a, same}).status, 0);

    // A third build of the same disk, changed below in three ways: a file added deep in the tree,
    // one replaced and one removed. a stays as the reference.
    const std::string b = put(dir, "b.atr", spartaImage());
    kvtest::writeFile(dir.file("new.txt"), "new");
    kvtest::writeFile(dir.file("readme.txt"), "987654321");  // the same size, other bytes
    ASSERT_EQ(kv({"put", b, dir.file("new.txt"), "-d", "UTILS/DEEP"}).status, 0);
    ASSERT_EQ(kv({"put", b, dir.file("readme.txt"), "-f"}).status, 0);
    ASSERT_EQ(kv({"rm", b, "UTILS/TOOL.COM"}).status, 0);
    const tooltest::RunResult r = kv({"diff", a, b});
    EXPECT_EQ(r.status, 1);
    // The lines stand in the order of the paths, not of the changes. README.TXT has the same 9
    // bytes of length on both sides, so only reading the contents can tell the files apart.
    EXPECT_EQ(r.out, "README.TXT: contents differ\n"
                     "only in " + b + ": UTILS/DEEP/NEW.TXT\n"
                     "only in " + a + ": UTILS/TOOL.COM\n")
        << r.out;
    kvtest::writeFile(dir.file("readme.txt"), "longer than before");
    ASSERT_EQ(kv({"put", b, dir.file("readme.txt"), "-f"}).status, 0);
    std::vector<Json> recs = records(kv({"diff", "--json", a, b}));
    ASSERT_EQ(recs.size(), 3u);
    // The new text has 18 bytes against 9, so the change is now told as one of size, with a's size
    // in size and b's in other_size.
    EXPECT_EQ(recs[0]["change"].text, "size");
    EXPECT_EQ(recs[0]["size"].number, 9);
    EXPECT_EQ(recs[0]["other_size"].number, 18);

    const tooltest::RunResult s = kv({"diff", "--sectors", a, b});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out.rfind("sectors ", 0), 0u) << s.out;
    // Both disks have 720 sectors, so only the sector size differs; diff then tells the two
    // layouts.
    const std::string big = put(dir, "big.atr", SpartaBuilder(256, 720, "X").build().atr());
    EXPECT_NE(kv({"diff", "--sectors", a, big}).out.find(a + ": 720 sectors of 128 bytes; " + big + ": 720 of 256"),
              std::string::npos);
}

// --- completion ---------------------------------------------------------------------------

// What bash's completion offers for the words, the last being completed.
std::vector<std::string> completions(const std::vector<std::string>& words, const std::string& cwd) {
    // In the script $1 is the completion file and $2 the folder. The cd comes first so that PC
    // names complete from there, which means the completion file needs an absolute path. The words
    // are put in single quotes and so must not hold one themselves.
    std::string script = "cd \"$2\" && . \"$1\" && COMP_WORDS=(";
    for (const std::string& w : words) script += " '" + w + "'";
    // Does by hand what bash does at a Tab: it sets the words and the index of the one being
    // completed, then calls the function, which answers in COMPREPLY. The index is the last
    // word's, so words may not be empty.
    script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
              " && _kvdisk && printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The folder of the built kvdisk leads PATH, so a kvdisk that the completion calls by name is
    // this one and not an installed one.
    const std::string bin = kvdiskPath.substr(0, kvdiskPath.rfind('/'));
    const tooltest::RunResult r = tooltest::RunProgram(
        "/usr/bin/env", {"env", "PATH=" + bin + ":/usr/bin:/bin", "bash", "--norc", "-c", script, "completion",
                         KVDISK_COMPLETION, cwd});
    // The steps are joined by &&, so a failed cd, a completion file that does not load or a
    // function that returns an error shows here.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < r.out.size()) {
        std::size_t end = r.out.find('\n', start);
        // With nothing to offer, printf still prints one empty line, which is skipped so that the
        // result is an empty list. The loop relies on each line ending in a line break, as
        // printf's format gives it.
        if (end > start) out.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    // Sorted by bytes, so the expected lists must be too: capitals before small letters, and --all
    // before -a.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(KvdiskCompletion, OffersCommandsOptionsFormatsFilesAndTheNamesOnTheImage) {
    TempDir dir("korvan-kvdisk");
    put(dir, "s.atr", spartaImage());
    kvtest::writeFile(dir.file("songs.txt"), "");
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        // The last word is the one being completed; an empty one asks for everything that fits
        // there. bash splits words at =, so --dir=U is given as three words.
        V words;
        // Names on the image come back in the disk's own letters: utils/ is completed to
        // UTILS/DEEP/ and UTILS/TOOL.COM.
        V offered;
    } cases[] = {
        {"a command", {"kvdisk", "d"}, {"dcm", "diff", "dump"}},
        {"every command", {"kvdisk", ""}, {}},
        {"a command's options", {"kvdisk", "ls", "--j"}, {"--json"}},
        {"a short option as typed", {"kvdisk", "ls", "-l"}, {"-l"}},
        {"a short option keeps its case", {"kvdisk", "get", "-c"}, {}},
        {"a dash alone offers the short and the long forms", {"kvdisk", "ls", "-"},
         {"--all", "--help", "--json", "--long", "--verbose", "--yes", "-a", "-h", "-l", "-v", "-y"}},
        {"the common options too", {"kvdisk", "put", "--ve"}, {"--verbose"}},
        {"a format", {"kvdisk", "new", "sparta-"}, {"sparta-dd", "sparta-hd", "sparta-sd"}},
        {"the image is a PC file", {"kvdisk", "ls", "s"}, {"s.atr", "songs.txt"}},
        {"names on the image, directories with their slash", {"kvdisk", "get", "s.atr", ""},
         {"README.TXT", "UTILS/"}},
        {"names in a directory of the image", {"kvdisk", "rm", "s.atr", "utils/"}, {"UTILS/DEEP/", "UTILS/TOOL.COM"}},
        {"letters in either case", {"kvdisk", "cat", "s.atr", "re"}, {"README.TXT"}},
        {"after options", {"kvdisk", "get", "-f", "s.atr", "-C", ".", "R"}, {"README.TXT"}},
        {"a directory of the image for put -d", {"kvdisk", "put", "s.atr", "x", "-d", ""}, {"UTILS/"}},
        {"an option's value after =", {"kvdisk", "put", "s.atr", "x", "--dir", "=", "U"}, {"UTILS/"}},
        {"a missing image offers nothing", {"kvdisk", "get", "none.atr", ""}, {}},
        {"help takes a command", {"kvdisk", "help", "ch"}, {"check"}},
        {"mount and its end", {"kvdisk", "um"}, {"umount"}},
        {"mount's options", {"kvdisk", "mount", "s.atr", ".", "--f"}, {"--foreground"}},
    };
    for (const Case& c : cases) {
        V got = completions(c.words, dir.path());
        // This row is picked out by its name, and its offered list is not used. It checks only
        // that the listed commands are among those offered, so a new command does not break it,
        // but renaming the row would.
        if (std::string(c.name) == "every command") {
            for (const char* cmd : {"info", "ls", "get", "cat", "put", "rm", "new", "copy", "dcm", "xfd", "check",
                                    "dump", "diff", "help"}) {
                EXPECT_NE(std::find(got.begin(), got.end(), cmd), got.end()) << cmd;
            }
            EXPECT_EQ(std::find(got.begin(), got.end(), "__complete"), got.end()) << "the helper is hidden";
            continue;
        }
        EXPECT_EQ(got, c.offered) << c.name;
    }
}

}  // namespace
