// A compressed image killed while a writing command commits it: a child copies
// a file in and is killed at each write, sync and rename that the command makes,
// one after another; the image file is then the old one, whole, until the rename
// has happened, and the new one after it, never anything between.
//
// The calls are counted by this program's own write, fsync and rename, which
// the disk layer's calls reach before the system's (the program defines them);
// they count only in the child, and only once it arms them.
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/gzimage.h"
#include "gzipped.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Calls left before the one at which the child dies; 0 when not armed. The
// child dies before that call does anything, or (afterCall) once it has.
volatile int callsLeft = 0;
volatile bool afterCall = false;

void countCall(bool done) {
    if (callsLeft > 0 && done == afterCall && --callsLeft == 0) raise(SIGKILL);
}

// The call, counted before and after it.
template <typename Call>
auto counted(Call call) {
    countCall(false);
    auto result = call();
    countCall(true);
    return result;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return counted([&] { return next(fd, buf, n); });
}

extern "C" int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    return counted([&] { return next(fd); });
}

extern "C" int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return counted([&] { return next(from, to); });
}

namespace {

using imgbuild::Bytes;

std::vector<uchar> inner(const std::string& path) {
    TGzipFile f = loadGzipFile(path.c_str());
    return f.ok ? f.bytes : std::vector<uchar>{};
}

// Runs the command in a child that dies at its k-th call; true when it was killed.
bool killedAt(int k, bool after, const std::string& image, const std::string& pc) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        ScriptedMessages msgs;
        TAtariDisk disk(image.c_str());
        if (!disk || disk.ReadDir(0, 0) != 1) _exit(3);
        afterCall = after;
        callsLeft = k;
        const int copied = disk.CopyInFileAs(pc.c_str(), "NOTES.TXT");
        callsLeft = 0;
        _exit(copied == 1 ? 0 : 4);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return false;
}

TEST(GzipCrash, AKillDuringTheCommitLeavesTheOldFileOrTheNewOne) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", imgbuild::patternBytes(4000, 9));
    const Bytes atr = b.atr();
    kvtest::TempDir dir;
    const std::string image = dir.file("disk.atr.gz");
    const std::string pc = dir.file("NOTES.TXT");
    kvtest::writeBytes(pc, imgbuild::patternBytes(3000, 4));

    // The image as the whole command leaves it.
    kvtest::writeBytes(image, gzipped(atr));
    ASSERT_FALSE(killedAt(0, false, image, pc));
    const std::vector<uchar> changed = inner(image);
    ASSERT_FALSE(changed.empty());
    ASSERT_FALSE(changed == std::vector<uchar>(atr.begin(), atr.end()));

    for (bool killAfter : {false, true}) {
        int points = 0;
        int renamed = 0;  // kills that left the new file
        for (int k = 1; k < 1000; ++k) {
            kvtest::writeBytes(image, gzipped(atr));
            const Bytes before = kvtest::readBytes(image);
            if (!killedAt(k, killAfter, image, pc)) break;
            ++points;
            SCOPED_TRACE(std::string(killAfter ? "killed after" : "killed at") + " call " + std::to_string(k));
            // Until the rename the old file is there byte for byte, and the new
            // one once it has happened: no other state is ever seen.
            const bool old = kvtest::readBytes(image) == before;
            EXPECT_TRUE(old || inner(image) == changed);
            ScriptedMessages msgs;
            TAtariDisk disk(image.c_str());
            ASSERT_TRUE(disk);
            EXPECT_EQ(CheckFileSystem(disk), std::vector<std::string>{});
            for (const std::string& name : kvtest::namesIn(dir.path())) {
                if (name != "disk.atr.gz" && name != "NOTES.TXT") {
                    EXPECT_EQ(name[0], '.') << name << ": only a hidden file that was being written is left";
                    unlink(dir.file(name).c_str());
                }
            }
            // Once the new file is there, every later kill leaves it.
            EXPECT_TRUE(!old || renamed == 0) << "the old file came back";
            renamed += !old;
        }
        // The compressed image is written in pieces, synced and renamed, and
        // only the rename and what follows it leave the new file.
        EXPECT_GE(points, 3);
        EXPECT_GT(points, renamed);
        EXPECT_GE(renamed, killAfter ? 1 : 0);
    }
}

}  // namespace
