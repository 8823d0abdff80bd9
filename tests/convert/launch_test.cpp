// Child programs: started without a shell with exactly their argument vector,
// waited for, their status handed back; their output collected under the screen.
#include "convert/launch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "envvar.h"
#include "recorder.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/tv/testapp.h"

namespace {

TEST(SpawnAndWait, TheChildGetsExactlyItsArgumentVector) {
    kvtest::TempDir dir("korvan-launch");
    // Set before the start so that the recorder finds the log path in its environment; the record
    // read back from there is compared with the vector.
    EnvVar log("RECORDER_LOG", dir.file("log"));
    // Argument 0 need not be the path; nothing is split, expanded or interpreted.
    const std::vector<std::string> args = {
        "CONVERTER.EXE", dir.file("in file"), "$(touch " + dir.file("pwned") + ")", "*", "a;b|c", "", "'\"\\",
    };
    ASSERT_EQ(spawnAndWait(RECORDER_PATH, args), 0);
    EXPECT_EQ(readRecord(dir.file("log")).args, args);
    // The file would exist if a shell had carried out the $(touch ...) argument.
    EXPECT_FALSE(kvtest::fileExists(dir.file("pwned")));
}

TEST(SpawnAndWait, ReturnsTheExitStatusOrTheSignalAboveItsBase) {
    kvtest::TempDir dir("korvan-launch");
    EnvVar log("RECORDER_LOG", dir.file("log"));
    {
        // The inner block restores RECORDER_STATUS before the signal case starts.
        EnvVar status("RECORDER_STATUS", "7");
        EXPECT_EQ(spawnAndWait(RECORDER_PATH, {RECORDER_PATH}), 7);
    }
    EnvVar sig("RECORDER_SIGNAL", std::to_string(SIGTERM));
    // The offset keeps a death by signal apart from an ordinary exit status.
    EXPECT_EQ(spawnAndWait(RECORDER_PATH, {RECORDER_PATH}), childSignalBase + SIGTERM);
}

TEST(SpawnAndWait, AProgramThatCannotBeStartedGivesMinusOneAndItsReason) {
    kvtest::TempDir dir("korvan-launch");
    kvtest::writeFile(dir.file("plain"), "not a program\n");
    // Executable, but a text without an interpreter line: no shell is asked to run it.
    kvtest::writeFile(dir.file("script"), "touch " + dir.file("ran") + "\n");
    // Without the execute bit, the script would fail with EACCES like the plain file and never
    // reach the ENOEXEC case.
    ASSERT_EQ(chmod(dir.file("script").c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        int err;
    } cases[] = {
        {"a missing file", dir.file("nosuch"), ENOENT},
        {"a file without execute permission", dir.file("plain"), EACCES},
        {"a directory", dir.path(), EACCES},
        {"an executable text without an interpreter line", dir.file("script"), ENOEXEC},
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(spawnAndWait(c.path, {c.path}), -1) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
    }
    EXPECT_FALSE(kvtest::fileExists(dir.file("ran")));
}

TEST(SpawnAndWait, TheCallersInterruptHandlingIsBackAfterwards) {
    struct sigaction mine {};
    // A lambda without captures converts to a plain function pointer, whose address identifies the
    // handler in the comparison at the end.
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    sigaction(SIGINT, &mine, &before);
    kvtest::TempDir dir("korvan-launch");
    EnvVar log("RECORDER_LOG", dir.file("log"));
    spawnAndWait(RECORDER_PATH, {RECORDER_PATH});
    struct sigaction after {};
    // One call does both jobs: it reads the handler now in place and puts back the one from before
    // the test, so later tests are not affected.
    sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler);
}

// The collected output: standard output and error, standard input at its end at
// once (a child that asks is not left waiting for keys that go to the screen).
TEST(SpawnCollecting, TheChildsOutputAndErrorAreCollectedAndItsInputIsEmpty) {
    kvtest::TempDir dir("korvan-launch");
    EnvVar log("RECORDER_LOG", dir.file("log"));
    EnvVar say("RECORDER_SAY", "hello");
    EnvVar status("RECORDER_STATUS", "4");
    std::string output;
    EXPECT_EQ(spawnCollecting(RECORDER_PATH, {RECORDER_PATH}, output), 4);
    EXPECT_EQ(output, "hello\nerr:hello\nstdin:end\n");
    errno = 0;
    EXPECT_EQ(spawnCollecting(dir.file("nosuch"), {dir.file("nosuch")}, output), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(output, "");
}

// Under the screen a child's output never reaches the terminal: the screen stays
// as it is, and a child that fails has its end and its output shown in a box.
TEST(RunChildProgram, TheOutputIsShownInABoxOnlyWhenTheChildFails) {
    struct Case {
        const char* name;
        const char* status;
        std::string shown;  // the box's first line, "" for no box
    };
    const Case cases[] = {
        {"a child that ends well shows nothing", "0", ""},
        {"a child that fails", "3", "argrecorder ended with status 3."},
    };
    for (const Case& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        kvtest::TempDir dir("korvan-launch");
        EnvVar log("RECORDER_LOG", dir.file("log"));
        EnvVar say("RECORDER_SAY", "something went wrong");
        EnvVar status("RECORDER_STATUS", c.status);
        std::string boxText;
        if (!c.shown.empty()) {
            hs.screen.pushCall([&] { boxText = hs.screen.dump(); });
            hs.screen.pushKey(kbEnter);
        }
        EXPECT_EQ(runChildProgram(RECORDER_PATH, {RECORDER_PATH}), std::atoi(c.status)) << c.name;
        EXPECT_EQ(hs.screen.suspendCount, 0) << c.name;
        EXPECT_TRUE(hs.screen.scriptEmpty()) << c.name;
        if (!c.shown.empty()) {
            EXPECT_NE(boxText.find(c.shown), std::string::npos) << c.name << "\n" << boxText;
            EXPECT_NE(boxText.find("something went wrong"), std::string::npos) << c.name << "\n" << boxText;
            EXPECT_NE(boxText.find("err:something went wrong"), std::string::npos) << c.name << "\n" << boxText;
        }
    }
}

}  // namespace
