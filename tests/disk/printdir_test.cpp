// The directory printout: its bytes, on a file, a command and a diskette, and
// what the user is asked when the printer is not ready.
#include "disk/disk.h"
#include "disk/diskette.h"
#include "disk/simdrive.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

const char kPrepare[] = "Prepare printer";
// The box names the printer and why it is not ready below this line.
const char kNotReady[] = "Error : Printer is not ready\n";

// Searching backwards from position 0 can only match at the very start, so this is a prefix test:
// a box still counts when the printer's name and the reason follow the prefix.
bool isNotReady(const std::string& text) {
    return text.rfind(kNotReady, 0) == 0;
}

// The example listing: a locked DOS.SYS of 37 sectors, AUTORUN.SYS of 5, a
// deleted file between them, 640 free sectors.
AdosBuilder exampleDisk() {
    AdosBuilder b(AdosBuilder::Density::Single);
    // A single density sector carries 125 data bytes, so 37 * 125 bytes fill exactly 37 sectors
    // and list as 037. Flags 0x62 mark the file locked, which the printout shows as an asterisk.
    b.addFile("DOS", "SYS", patternBytes(37 * 125), 0x62);
    b.addDeleted("OLD", "BAS", patternBytes(300));
    b.addFile("AUTORUN", "SYS", patternBytes(5 * 125));
    // Overwrites the free count kept in bytes 3 and 4 of sector 360, so the last line reads 640
    // whatever the files above take up.
    b.image().setLe16(360, 3, 640);
    return b;
}

// Only the drive's name varies. Line ends are \n\r in that order, names are padded to eight
// characters, and the deleted OLD.BAS has no line.
std::string exampleBytes(const std::string& drive) {
    return "\n\r"
           "\n\rDirectory MAIN of " +
           drive +
           "\n\r\n\r"
           "*DOS     .SYS 037\n\r"
           " AUTORUN .SYS 005\n\r"
           "\n\r640 FREE SECTORS\n\r";
}

// Answers "Prepare printer" with OK and the boxes after it with the answers in turn.
ScriptedMessages::Responder afterOk(std::vector<ushort> answers) {
    // Box 0 is the prepare box, so box i takes answers[i - 1]: with {cmRetry, cmCancel}, box 1
    // gets Retry and box 2 Cancel. Any further box gets Cancel too, which keeps an unexpected
    // extra failure from being retried forever. The answers are captured by value because the
    // responder outlives this call.
    return [answers](const ScriptedMessages::Shown&, std::size_t i) -> ushort {
        if (i == 0) return cmOK;
        return i - 1 < answers.size() ? answers[i - 1] : static_cast<ushort>(cmCancel);
    };
}

// "Prepare printer", then n boxes that say the printer is not ready and why.
std::vector<std::string> notReadyBoxes(std::size_t n, const std::string& why = "") {
    std::vector<std::string> out{kPrepare};
    out.insert(out.end(), n, kNotReady + why);
    return out;
}

// The same when only the kind of box counts, not the reason.
std::vector<std::string> kindsOf(const std::vector<std::string>& texts) {
    // Cuts a not-ready text down to the bare prefix, which is what notReadyBoxes yields without a
    // reason. Other texts pass unchanged and are still compared in full.
    std::vector<std::string> out;
    for (const std::string& t : texts) out.push_back(isNotReady(t) ? kNotReady : t);
    return out;
}


// Each test gets a new fixture, hence its own directory and image. The order of the members
// matters: out is built from dir, so dir has to be declared first. Nothing creates the file out
// names until a test or a printout does.
class PrintDir : public ::testing::Test {
protected:
    kvtest::TempDir dir{"korvan-print"};
    TempFile image{exampleDisk().atr(), ".atr"};
    std::string out = dir.file("listing.txt");
};

TEST_F(PrintDir, OntoAFileTheBytesAreAppendedAsTheAtariListsThem) {
    // Text already in the file must survive in front of the listing, which tells appending from
    // overwriting.
    kvtest::writeFile(out, "before\n");
    ScriptedMessages msgs;
    TAtariDisk d(image.c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(d.ReadDir(1, 0), 1);
    ASSERT_EQ(d.GetDir()->getCount(), 3) << "the window's listing shows the deleted file";
    EXPECT_EQ(d.PrintDir(out.c_str()), 1);
    EXPECT_EQ(kvtest::readFile(out), "before\n" + exampleBytes(image.path()));
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{kPrepare});
    EXPECT_EQ(msgs.shown[0].options, mfInformation | mfOKButton | mfCancelButton);
    EXPECT_EQ(d.GetDir()->getCount(), 2) << "the printed listing, without deleted files, stays";
}

TEST_F(PrintDir, IntoACommandThatTakesTheBytesOnItsInput) {
    ScriptedMessages msgs;
    TAtariDisk d(image.c_str());
    // The leading bar makes the rest a shell command. ReadDir is not called here, so the printout
    // has to read the directory itself.
    std::string command = "|cat >'" + out + "'";
    EXPECT_EQ(d.PrintDir(command.c_str()), 1);
    EXPECT_EQ(kvtest::readFile(out), exampleBytes(image.path()));
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{kPrepare});
}

TEST_F(PrintDir, ADisketteIsNamedByItsDrive) {
    ScriptedMessages msgs;
    DiskImage img(256, 720);
    {
        AdosBuilder b(AdosBuilder::Density::Double);
        // Double density sectors carry 253 data bytes, so these sizes give the same 037 and 005 as
        // the single density example and exampleBytes fits both.
        b.addFile("DOS", "SYS", patternBytes(37 * 253), 0x62);
        b.addFile("AUTORUN", "SYS", patternBytes(5 * 253));
        b.image().setLe16(360, 3, 640);
        img = b.image();
    }
    auto drive = std::make_unique<TSimDrive>();
    // Fills the medium before the drive is moved into the disk. diskettePlace turns the sector
    // number into track and sector, and each byte is stored inverted: 0x00 goes in as 0xFF.
    for (unsigned n = 1; n <= 720; ++n) {
        TDiskettePlace at = diskettePlace(static_cast<ushort>(n));
        for (unsigned i = 0; i < 256; ++i)
            drive->Medium(at.track, at.sector)[i] = static_cast<uchar>(~img.sector(n)[i]);
    }
    TAtariDisk d(std::move(drive), 0);
    EXPECT_EQ(d.PrintDir(out.c_str()), 1);
    EXPECT_EQ(kvtest::readFile(out), exampleBytes("/dev/fd0"));
}

TEST_F(PrintDir, SpartaDosLengthsAreBytesWithAtLeastThreeDigits) {
    SpartaBuilder b(256, 720);
    b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(100000));
    b.addFile(SpartaBuilder::mainDir, "TINY", "", patternBytes(7), 0x09);
    TempFile sparta(b.build().atr(), ".atr");
    ScriptedMessages msgs;
    TAtariDisk d(sparta.c_str());
    ASSERT_EQ(d.GetDosType(), 'S');
    EXPECT_EQ(d.PrintDir(out.c_str()), 1);
    std::string text = kvtest::readFile(out);
    std::string expectedStart = "\n\r\n\rDirectory MAIN of " + sparta.path() +
                                "\n\r\n\r"
                                " BIG     .DAT 100000\n\r"
                                "*TINY    .    007\n\r"
                                "\n\r";
    // The free count between the two compared parts is left open. The tail is 15 characters: 13
    // for " FREE SECTORS" and 2 for the line end.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.substr(text.size() - 15), " FREE SECTORS\n\r");
}

TEST_F(PrintDir, CancelAtPrepareSendsNothing) {
    ScriptedMessages msgs(cmCancel);
    TAtariDisk d(image.c_str());
    // Lists the deleted file as well, giving 3 entries. A printout that went ahead would leave 2,
    // so the count at the end shows whether the directory was read again.
    ASSERT_EQ(d.ReadDir(1, 0), 1);
    EXPECT_EQ(d.PrintDir(out.c_str()), 0);
    EXPECT_FALSE(kvtest::fileExists(out));
    EXPECT_EQ(d.GetDir()->getCount(), 3) << "the listing is not read again";
}

// Each attempt that fails asks once, naming the printer and the reason; Retry
// tries again and Cancel gives up.
TEST_F(PrintDir, APrinterThatIsNotReadyIsAskedAboutUntilCancel) {
    struct Case {
        const char* what;
        std::string printer;
        std::vector<ushort> answers;
        std::string why;
    } cases[] = {
        {"a path that cannot be opened", dir.file("no/such/dir/out"), {cmCancel},
         dir.file("no/such/dir/out") + ": No such file or directory"},
        {"no printer set", "", {cmCancel}, ": no printer is named in the settings"},
        {"a command that ends with a failure", "|cat >/dev/null; exit 3", {cmCancel},
         "cat >/dev/null; exit 3: ended with status 3"},
        {"a command that cannot run", "|" + dir.file("no-such-program"), {cmCancel},
         dir.file("no-such-program") + ": ended with status 127"},
        {"Retry while the command keeps failing", "|false", {cmRetry, cmRetry, cmCancel}, "false: ended with status 1"},
        {"Retry while the path stays closed", dir.file("no/such/dir/out"), {cmRetry, cmCancel},
         dir.file("no/such/dir/out") + ": No such file or directory"},
        {"Esc is Cancel", "|false", {cmCancel}, "false: ended with status 1"},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs(afterOk(c.answers));
        TAtariDisk d(image.c_str());
        EXPECT_EQ(d.PrintDir(c.printer.c_str()), 0) << c.what;
        // Every answer belongs to one failed attempt, so the number of answers is also the number
        // of boxes: Retry, Retry, Cancel means three attempts and three boxes after the prepare
        // box.
        EXPECT_EQ(msgs.texts(), notReadyBoxes(c.answers.size(), c.why)) << c.what;
        EXPECT_EQ(msgs.shown.back().options, mfError | mfCancelButton | mfRetryButton) << c.what;
    }
}

TEST_F(PrintDir, RetryAfterThePrinterCameOnlinePrintsOnce) {
    std::string late = dir.file("later/listing.txt");
    ScriptedMessages msgs([&](const ScriptedMessages::Shown& box, std::size_t) -> ushort {
        if (isNotReady(box.text)) {
            // Creates the missing directory before answering Retry, so the second attempt can open
            // the path that the first could not.
            mkdir(dir.file("later").c_str(), 0700);
            return cmRetry;
        }
        return cmOK;
    });
    TAtariDisk d(image.c_str());
    EXPECT_EQ(d.PrintDir(late.c_str()), 1);
    EXPECT_EQ(msgs.texts(), notReadyBoxes(1, late + ": No such file or directory"));
    EXPECT_EQ(kvtest::readFile(late), exampleBytes(image.path()));
}

// A command that failed has lost what it was sent: Retry sends the whole
// printout to a new run.
TEST_F(PrintDir, RetryAfterAFailedCommandPrintsEverythingAgain) {
    std::string marker = dir.file("failed-once");
    // The first run finds no marker, creates it and exits with 1; the second finds it and
    // succeeds. Both runs truncate the output file, so it is complete only if the second run
    // receives the whole printout.
    std::string command = "|cat >'" + out + "'; [ -e '" + marker + "' ] || { touch '" + marker + "'; exit 1; }";
    ScriptedMessages msgs(afterOk({cmRetry}));
    TAtariDisk d(image.c_str());
    EXPECT_EQ(d.PrintDir(command.c_str()), 1);
    EXPECT_EQ(msgs.texts(), notReadyBoxes(1, command.substr(1) + ": ended with status 1"));
    EXPECT_EQ(kvtest::readFile(out), exampleBytes(image.path()));
}

// A file-size limit makes a write after the first one stop short: Retry goes on
// from where it stopped, Cancel leaves what was printed.
TEST_F(PrintDir, ALaterWriteThatFailsIsReportedAndRetriedWhereItStopped) {
    constexpr std::size_t kLimit = 10;
    struct Case {
        const char* what;
        ushort answer;
        int result;
        std::size_t printed;
    } cases[] = {
        {"Retry after the printer took more", cmRetry, 1, exampleBytes(image.path()).size()},
        {"Cancel", cmCancel, 0, kLimit},
    };
    for (const Case& c : cases) {
        // Printing appends, so the listing left by the previous case would otherwise stand in
        // front of this one.
        std::remove(out.c_str());
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        // Lowers only the soft limit; the hard one stays, so the process may raise it again
        // without privileges.
        limit.rlim_cur = kLimit;
        ScriptedMessages msgs([&](const ScriptedMessages::Shown& box, std::size_t) -> ushort {
            if (isNotReady(box.text)) {
                // Lifts the limit for both answers, so the cases differ only in what the user
                // chose.
                setrlimit(RLIMIT_FSIZE, &saved);
                return c.answer;
            }
            return cmOK;
        });
        TAtariDisk d(image.c_str());
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with "File too
        // large" instead, which the box then reports.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        int result = d.PrintDir(out.c_str());
        // Restores the limit even if no box came up to do it, before the checks and the next case
        // write anything.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(msgs.texts(), notReadyBoxes(1, out + ": File too large")) << c.what;
        // After Cancel the file holds the first 10 bytes, two line ends and "Direct". After Retry
        // it holds the whole listing, with those 10 bytes not repeated.
        EXPECT_EQ(kvtest::readFile(out), exampleBytes(image.path()).substr(0, c.printed)) << c.what;
    }
}

TEST_F(PrintDir, ACancelAfterALaterFailureReturnsZero) {
    // The exit status makes the command fail even when the pipe has taken the whole printout, so a
    // failure is certain whichever side finishes first.
    std::string command = "|head -c 1 >/dev/null; exit 1";
    ScriptedMessages msgs(afterOk({cmCancel}));
    TAtariDisk d(image.c_str());
    EXPECT_EQ(d.PrintDir(command.c_str()), 0);
    // The command may stop reading before the printout ends or only fail at its
    // end: either is a printer that is not ready.
    EXPECT_EQ(kindsOf(msgs.texts()), notReadyBoxes(1));
}

}  // namespace
