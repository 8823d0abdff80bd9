// kvdisk mount as a user runs it, where the machine has FUSE (/dev/fuse and
// fusermount3): ordinary tools on a copy of each template and real image, then
// the checker and an independent read of the image (kvdisk get and cat) after
// the unmount; readers at once; a kill of the mount in the middle of a large
// copy; the errors that tools see; the lock that keeps other programs off an
// image mounted for writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "disk/disk.h"
#include "kvrun.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using imgbuild::Bytes;

constexpr long fuseMagic = 0x65735546;  // statfs's f_type of a FUSE mount

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t colon = dirs.find(':', at);
        if (colon == std::string::npos) colon = dirs.size();
        if (colon > at && access((dirs.substr(at, colon - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = colon + 1;
    }
    return false;
}

bool isMounted(const std::string& dir) {
    struct statfs st;
    return statfs(dir.c_str(), &st) == 0 && st.f_type == fuseMagic;
}

tooltest::RunResult sh(const std::string& command) {
    return kvrun::run("/bin/sh", {"-c", command});
}

// An image copied into a folder of its own, and the directory it is mounted on.
class MountPoint {
public:
    explicit MountPoint(const Bytes& bytes) : image(dir.file("d.atr")), mnt(dir.file("mnt")) {
        kvtest::writeBytes(image, bytes);
        fs::create_directory(mnt);
    }
    ~MountPoint() { unmount(); }

    tooltest::RunResult mount(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"mount", image, mnt};
        args.insert(args.end(), extra.begin(), extra.end());
        return kvrun::kvdisk(args);
    }
    // Started in the foreground as a child of the test; its pid.
    pid_t mountInForeground() {
        const std::string program = KVDISK_PATH;
        std::vector<std::string> words{program, "mount", image, mnt, "--foreground"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        for (int i = 0; i < 500 && !isMounted(mnt); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }
    void unmount() {
        if (isMounted(mnt) || access(mnt.c_str(), F_OK) != 0) {
            if (sh("fusermount3 -u '" + mnt + "' 2>/dev/null").status != 0) sh("fusermount3 -uz '" + mnt + "'");
        }
        for (int i = 0; i < 200 && isMounted(mnt); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    kvtest::TempDir dir{"korvan-mount"};
    std::string image;
    std::string mnt;
};

// Whether this machine can mount: /dev/fuse, fusermount3, and a mount that works.
std::string cannotMount() {
    static const std::string why = [] {
        if (access("/dev/fuse", F_OK) != 0) return std::string("no /dev/fuse");
        if (!onPath("fusermount3")) return std::string("no fusermount3");
        kvtest::TempDir d("korvan-probe");
        if (kvrun::kvdisk({"new", "dos2-sd", d.file("p.atr")}).status != 0) return std::string("kvdisk new failed");
        fs::create_directory(d.file("m"));
        const tooltest::RunResult r = kvrun::kvdisk({"mount", d.file("p.atr"), d.file("m")});
        const bool ok = r.status == 0 && isMounted(d.file("m"));
        sh("fusermount3 -u '" + d.file("m") + "'");
        return ok ? std::string() : "a FUSE mount fails here: " + r.err;
    }();
    return why;
}

#define SKIP_WITHOUT_FUSE()                                                     \
    do {                                                                        \
        if (!cannotMount().empty()) GTEST_SKIP() << cannotMount();              \
    } while (false)

Bytes newImage(const std::string& format) {
    kvtest::TempDir d("korvan-new");
    const tooltest::RunResult r = kvrun::kvdisk({"new", format, d.file("n.atr")});
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::readBytes(d.file("n.atr"));
}

// The files of a PC directory tree by their paths below it.
std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = kvtest::readFile(e.path().string());
    }
    return files;
}

std::string text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += "LINE " + std::to_string(i) + "\x9b";
    s.resize(n);
    return s;
}

std::string bytesString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

TEST(KvdiskMount, EachTemplateTakesATreeAndTheDiskHoldsItAfterTheUnmount) {
    SKIP_WITHOUT_FUSE();
    for (const char* format : {"dos2-sd", "dos2-dd", "dos25-ed", "mydos-sd", "mydos-dd", "mydos-hd", "sparta-sd",
                               "sparta-dd", "sparta-hd", "sdx-720", "sdx-512"}) {
        SCOPED_TRACE(format);
        MountPoint m(newImage(format));
        const unsigned bps = TAtariDisk(m.image.c_str()).GetBPS();
        ASSERT_EQ(m.mount().status, 0);
        kvtest::TempDir src("korvan-src");
        const std::map<std::string, std::string> files{
            {"EMPTY.DAT", ""},
            {"ONE.BIN", "\x01"},
            {"FULL.BIN", bytesString(imgbuild::patternBytes(bps - 3))},
            {"OVER.BIN", bytesString(imgbuild::patternBytes(bps - 2, 1))},
            {"TEXT.TXT", text(5000)},
            {"RANDOM.BIN", bytesString(imgbuild::patternBytes(20000, 9))},
        };
        for (const auto& f : files) kvtest::writeFile(src.file(f.first), f.second);
        // A subdirectory where the disk makes one; flat where it cannot.
        const bool dirs = mkdir((m.mnt + "/SUB").c_str(), 0755) == 0;
        if (dirs) {
            fs::create_directory(src.file("SUB"));
            kvtest::writeFile(src.file("SUB/INNER.TXT"), text(700));
        }
        tooltest::RunResult r = sh("cp -r '" + src.path() + "/.' '" + m.mnt + "/' && diff -r '" + src.path() + "' '" +
                                   m.mnt + "'");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        r = sh("rm '" + m.mnt + "/ONE.BIN' && mv '" + m.mnt + "/TEXT.TXT' '" + m.mnt + "/MOVED.TXT'");
        ASSERT_EQ(r.status, 0) << r.err;
        if (dirs) {
            // A directory filled and removed again with what it holds.
            r = sh("mkdir '" + m.mnt + "/GONE' && cp '" + src.path() + "'/*.BIN '" + m.mnt + "/GONE/' && rm -r '" +
                   m.mnt + "/GONE'");
            EXPECT_EQ(r.status, 0) << r.err;
        }
        // Locking waits for the volumes' lock command: refused until then.
        const bool locked = chmod((m.mnt + "/FULL.BIN").c_str(), 0444) == 0;
        m.unmount();
        ASSERT_FALSE(isMounted(m.mnt));
        r = kvrun::kvdisk({"check", m.image});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        kvtest::TempDir out("korvan-out");
        r = kvrun::kvdisk({"get", m.image, "*.*", "-C", out.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> expected = files;
        expected.erase("ONE.BIN");
        expected["MOVED.TXT"] = expected["TEXT.TXT"];
        expected.erase("TEXT.TXT");
        EXPECT_EQ(treeOf(out.path()), expected);
        if (dirs) {
            EXPECT_EQ(kvrun::kvdisk({"cat", m.image, "SUB/INNER.TXT"}).out, text(700));
            EXPECT_NE(kvrun::kvdisk({"ls", m.image, "GONE"}).status, 0) << "removed";
        }
        r = kvrun::kvdisk({"ls", "-l", m.image});
        if (locked) {
            EXPECT_NE(r.out.find("*"), std::string::npos) << r.out;
        }
    }
}

// Every file that the mount shows of a real image holds the bytes that kvdisk
// cat gives of it; a file copied in lands, and the checker stays as content.
TEST(KvdiskMount, RealImagesShowWhatKvdiskReadsAndTakeAFile) {
    SKIP_WITHOUT_FUSE();
    KORVAN_SKIP_WITHOUT_FIXTURES();
    unsigned mounted = 0;
    unsigned removedDirs = 0;
    for (const auto& e : fs::directory_iterator(kvtest::sharedFixturesDir())) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".atr" && e.path().extension() != ".ATR") continue;
        SCOPED_TRACE(name);
        MountPoint m(kvtest::readBytes(e.path().string()));
        const bool cleanBefore = kvrun::kvdisk({"check", m.image}).status == 0;
        if (m.mount().status != 0) continue;  // no file system with files
        ++mounted;
        const std::map<std::string, std::string> shown = treeOf(m.mnt);
        const std::string added = text(3000);
        // Where it fits: the disk may be full.
        bool fits = false;
        if (cleanBefore) {
            struct statvfs vfs;
            fits = statvfs(m.mnt.c_str(), &vfs) == 0 && vfs.f_bavail * vfs.f_bsize > 2 * added.size() + 4096;
        }
        // And into its first directory, where it has one.
        std::string sub;
        for (const auto& f : shown) {
            if (sub.empty() && f.first.find('/') != std::string::npos) sub = f.first.substr(0, f.first.find('/'));
        }
        if (fits) kvtest::writeFile(m.mnt + "/NEWFILE.TXT", added);
        if (fits && !sub.empty()) kvtest::writeFile(m.mnt + "/" + sub + "/NEWFILE.TXT", added);
        // A tree copied in and compared, a file moved and one removed; where the
        // disk has two directories or more at the top, the last one is removed
        // with what it holds.
        kvtest::TempDir src("korvan-src");
        kvtest::writeFile(src.file("KVT1.TXT"), text(1500));
        kvtest::writeFile(src.file("KVT2.BIN"), bytesString(imgbuild::patternBytes(700, 5)));
        kvtest::writeFile(src.file("KVT3.DAT"), "");
        std::string removed;
        for (const auto& top : fs::directory_iterator(m.mnt)) {
            if (top.is_directory()) removed = std::max(removed, top.path().filename().string());
        }
        if (removed == sub) removed.clear();
        if (fits) {
            const tooltest::RunResult r = sh("cp -r '" + src.path() + "/.' '" + m.mnt + "/' && cd '" + src.path() +
                                             "' && for f in *; do cmp \"$f\" '" + m.mnt + "'/\"$f\" || exit 1; done && mv '" +
                                             m.mnt + "/KVT1.TXT' '" + m.mnt + "/KVT4.TXT' && rm '" + m.mnt + "/KVT2.BIN'" +
                                             (removed.empty() ? "" : " && rm -r '" + m.mnt + "/" + removed + "'"));
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        }
        m.unmount();
        // The independent read: kvdisk get of each directory.
        std::map<std::string, std::string> got;
        std::set<std::string> dirs{""};
        for (const auto& f : shown) {
            const std::size_t slash = f.first.rfind('/');
            if (slash != std::string::npos) dirs.insert(f.first.substr(0, slash));
        }
        for (const std::string& d : dirs) {
            kvtest::TempDir out("korvan-out");
            kvrun::kvdisk({"get", m.image, d.empty() ? "*.*" : d + "/*.*", "-C", out.path()});
            for (const auto& f : treeOf(out.path())) got[d.empty() ? f.first : d + "/" + f.first] = f.second;
        }
        for (const auto& f : shown) {
            if (f.first.find('~') != std::string::npos) continue;
            if (fits && !removed.empty() && f.first.rfind(removed + "/", 0) == 0) continue;
            EXPECT_EQ(got[f.first], f.second) << f.first;
        }
        if (cleanBefore) {
            const tooltest::RunResult check = kvrun::kvdisk({"check", m.image});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            if (fits) {
                EXPECT_EQ(kvrun::kvdisk({"cat", m.image, "NEWFILE.TXT"}).out, added);
            }
            if (fits && !sub.empty()) {
                EXPECT_EQ(kvrun::kvdisk({"cat", m.image, sub + "/NEWFILE.TXT"}).out, added) << sub;
            }
            if (fits) {
                EXPECT_EQ(kvrun::kvdisk({"cat", m.image, "KVT4.TXT", "KVT3.DAT"}).out, text(1500));
                EXPECT_NE(kvrun::kvdisk({"cat", m.image, "KVT1.TXT"}).status, 0) << "moved";
                EXPECT_NE(kvrun::kvdisk({"cat", m.image, "KVT2.BIN"}).status, 0) << "removed";
            }
            if (fits && !removed.empty()) {
                EXPECT_NE(kvrun::kvdisk({"ls", m.image, removed}).status, 0) << removed << " removed";
                ++removedDirs;
            }
        }
    }
    EXPECT_GT(mounted, 10u);
    EXPECT_GT(removedDirs, 1u) << "MyDOS and SpartaDOS directories removed";
}

TEST(KvdiskMount, FourReadersAtOnceEachReadEveryFile) {
    SKIP_WITHOUT_FUSE();
    MountPoint m(newImage("sparta-dd"));
    ASSERT_EQ(m.mount().status, 0);
    std::map<std::string, std::string> files;
    for (unsigned i = 0; i < 8; ++i) {
        files["FILE" + std::to_string(i) + ".BIN"] = bytesString(imgbuild::patternBytes(1000 + 2500 * i, i));
    }
    for (const auto& f : files) kvtest::writeFile(m.mnt + "/" + f.first, f.second);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            for (int pass = 0; pass < 5; ++pass) {
                for (const auto& f : files) wrong[r] += kvtest::readFile(m.mnt + "/" + f.first) != f.second;
            }
        });
    }
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The mount killed at some point of a large copy: the image is as before a
// file's commit or as after it, never between, and the checker finds it clean.
TEST(KvdiskMount, AKillDuringALargeCopyLeavesACleanImage) {
    SKIP_WITHOUT_FUSE();
    const Bytes blank = newImage("sparta-hd");
    kvtest::TempDir src("korvan-src");
    std::map<std::string, std::string> files;
    for (unsigned i = 0; i < 6; ++i) {
        files["PART" + std::to_string(i) + ".BIN"] = bytesString(imgbuild::patternBytes(600000 + 1000 * i, i));
    }
    for (const auto& f : files) kvtest::writeFile(src.file(f.first), f.second);
    bool sawWhole = false;
    bool sawCut = false;
    for (int delay : {30, 120, 300, 700, 1500}) {
        SCOPED_TRACE(delay);
        MountPoint m(blank);
        const pid_t pid = m.mountInForeground();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(isMounted(m.mnt));
        std::thread copy([&] { sh("cp '" + src.path() + "'/*.BIN '" + m.mnt + "/' 2>/dev/null"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        copy.join();
        sh("fusermount3 -uz '" + m.mnt + "'");
        // The next program to open the image rolls back what did not finish.
        if (kvtest::fileExists(m.image + "-journal")) {
            ASSERT_EQ(m.mount().status, 0);
            m.unmount();
        }
        const tooltest::RunResult check = kvrun::kvdisk({"check", m.image});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        kvtest::TempDir out("korvan-out");
        kvrun::kvdisk({"get", m.image, "*.*", "-C", out.path()});
        std::size_t whole = 0;
        for (const auto& f : treeOf(out.path())) {
            // A file is there whole, or empty as it was made at its open.
            EXPECT_TRUE(f.second.empty() || f.second == files[f.first]) << f.first << " holds " << f.second.size();
            whole += !f.second.empty() && f.second == files[f.first];
        }
        sawWhole = sawWhole || whole > 0;
        sawCut = sawCut || whole < files.size();
    }
    EXPECT_TRUE(sawCut) << "every kill came after the copy";
    EXPECT_TRUE(sawWhole) << "every kill came before the first file landed";
}

TEST(KvdiskMount, ToolsGetTheErrnoOfAFullDiskAReadOnlyMountAndABadName) {
    SKIP_WITHOUT_FUSE();
    MountPoint m(newImage("dos2-sd"));
    ASSERT_EQ(m.mount().status, 0);
    kvtest::TempDir src("korvan-src");
    kvtest::writeFile(src.file("BIG.BIN"), bytesString(imgbuild::patternBytes(100000)));
    tooltest::RunResult r = sh("cp '" + src.file("BIG.BIN") + "' '" + m.mnt + "/'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    const struct {
        const char* name;
        int err;
    } names[] = {{"bad name.txt", EINVAL}, {"LONGERNAME.TXT", ENAMETOOLONG}, {".hidden", EINVAL}};
    for (const auto& n : names) {
        errno = 0;
        const int fd = open((m.mnt + "/" + n.name).c_str(), O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(fd, -1) << n.name;
        EXPECT_EQ(errno, n.err) << n.name;
        if (fd >= 0) close(fd);
    }
    m.unmount();
    EXPECT_EQ(kvrun::kvdisk({"check", m.image}).status, 0);
    EXPECT_EQ(kvrun::kvdisk({"cat", m.image, "BIG.BIN"}).out, "") << "nothing of it was written";
    ASSERT_EQ(m.mount({"-o", "ro"}).status, 0);
    errno = 0;
    EXPECT_EQ(open((m.mnt + "/NEW.TXT").c_str(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(unlink((m.mnt + "/BIG.BIN").c_str()), -1);
    EXPECT_EQ(errno, EROFS);
    MountPoint raw(imgbuild::DiskImage(128, 720).atr());
    const tooltest::RunResult none = raw.mount();
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("holds no file system whose files can be mounted"), std::string::npos) << none.err;
    EXPECT_FALSE(isMounted(raw.mnt));
}

// A disk whose sectors two files hold would lose one of them to any write: it
// is mounted read-only, with the checker's finding, and stays as it was.
TEST(KvdiskMount, ADiskWhoseSectorTwoFilesHoldIsMountedReadOnly) {
    SKIP_WITHOUT_FUSE();
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    const int first = b.addFile("A", "BIN", imgbuild::patternBytes(500, 1));
    const int second = b.addFile("B", "BIN", imgbuild::patternBytes(500, 2));
    b.setEntry(second, 0x42, 4, b.fileSectors(first)[0], "B", "BIN");
    MountPoint m(b.atr());
    const Bytes before = kvtest::readBytes(m.image);
    const tooltest::RunResult r = m.mount();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The disk has errors: Sector"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is mounted read-only: writing could destroy files"), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::readFile(m.mnt + "/A.BIN"), bytesString(imgbuild::patternBytes(500, 1)));
    errno = 0;
    EXPECT_EQ(unlink((m.mnt + "/A.BIN").c_str()), -1);
    EXPECT_EQ(errno, EROFS);
    m.unmount();
    EXPECT_EQ(kvtest::readBytes(m.image), before);
}

TEST(KvdiskMount, AnImageMountedForWritingIsOpenedByNoOtherProgram) {
    SKIP_WITHOUT_FUSE();
    MountPoint m(newImage("sparta-sd"));
    {
        // Open for writing here: the mount is refused.
        TAtariDisk open(m.image.c_str());
        ASSERT_TRUE(open);
        const tooltest::RunResult r = m.mount();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is open for writing in another program"), std::string::npos) << r.err;
    }
    ASSERT_EQ(m.mount().status, 0);
    const tooltest::RunResult ls = kvrun::kvdisk({"ls", m.image});
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.err.find("is held by another program (mounted for writing)"), std::string::npos) << ls.err;
    EXPECT_EQ(kvrun::kvdisk({"put", m.image, m.image}).status, 1);
    // A read-only mount leaves the image to others.
    EXPECT_EQ(kvrun::kvdisk({"umount", m.mnt}).status, 0);
    EXPECT_FALSE(isMounted(m.mnt));
    ASSERT_EQ(m.mount({"-o", "ro"}).status, 0);
    EXPECT_EQ(kvrun::kvdisk({"ls", m.image}).status, 0);
    // What another program writes meanwhile shows, once the kernel asks again.
    kvtest::writeFile(m.dir.file("LATER.TXT"), "later");
    ASSERT_EQ(kvrun::kvdisk({"put", m.image, m.dir.file("LATER.TXT")}).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(kvtest::readFile(m.mnt + "/LATER.TXT"), "later");
}

// A compressed image is written anew whole at each commit: the new file is held
// as the old one was.
TEST(KvdiskMount, ACompressedImageStaysHeldAfterItIsWrittenAnew) {
    SKIP_WITHOUT_FUSE();
    MountPoint m(newImage("dos2-sd"));
    ASSERT_EQ(sh("gzip '" + m.image + "'").status, 0);
    const std::string packed = m.image + ".gz";
    ASSERT_EQ(kvrun::kvdisk({"mount", packed, m.mnt}).status, 0);
    kvtest::writeFile(m.mnt + "/FIRST.TXT", "first");
    kvtest::writeFile(m.mnt + "/SECOND.TXT", "second");
    const tooltest::RunResult ls = kvrun::kvdisk({"ls", packed});
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.err.find("is held by another program"), std::string::npos) << ls.err;
    m.unmount();
    EXPECT_EQ(kvrun::kvdisk({"cat", packed, "FIRST.TXT", "SECOND.TXT"}).out, "firstsecond");
    EXPECT_EQ(kvrun::kvdisk({"check", packed}).status, 0);
}

TEST(KvdiskMount, CtrlCInTheForegroundUnmounts) {
    SKIP_WITHOUT_FUSE();
    MountPoint m(newImage("dos2-dd"));
    const pid_t pid = m.mountInForeground();
    ASSERT_TRUE(isMounted(m.mnt));
    kvtest::writeFile(m.mnt + "/KEPT.TXT", "kept");
    kill(pid, SIGINT);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(isMounted(m.mnt));
    EXPECT_EQ(kvrun::kvdisk({"cat", m.image, "KEPT.TXT"}).out, "kept");
}

}  // namespace
