// Child programs: started without a shell with exactly their argument vector,
// waited for, their status handed back; the screen given to them and taken back.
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

TEST(RunChildProgram, TheScreenIsSuspendedAndRedrawnAroundTheChild) {
    HeadlessScreen hs;
    TTestApp app;
    kvtest::TempDir dir("korvan-launch");
    EnvVar log("RECORDER_LOG", dir.file("log"));
    // The second path cannot be started. The screen must come back after that failure as well,
    // with exactly one suspend and one resume.
    for (const std::string& path : {std::string(RECORDER_PATH), dir.file("nosuch")}) {
        const int suspends = hs.screen.suspendCount;
        const int resumes = hs.screen.resumeCount;
        const int flushes = hs.screen.flushCount;
        runChildProgram(path, {path});
        EXPECT_EQ(hs.screen.suspendCount, suspends + 1) << path;
        EXPECT_EQ(hs.screen.resumeCount, resumes + 1) << path;
        // Only an increase is required, as the number of flushes in a redraw is not fixed here.
        EXPECT_GT(hs.screen.flushCount, flushes) << path << ": redrawn after the child";
    }
}

}  // namespace
