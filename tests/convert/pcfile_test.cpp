// The PC side of an extraction: the one path component an Atari name becomes, the
// temporary files, and a writer that notices every failed write.
#include "convert/pcfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/privatedir.h"
#include "convert/tempfile.h"
#include "envvar.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

// A result made of nothing but one or two dots would name a directory, so it gets an underscore in
// front. Dots in a longer name stay: once the slashes of "../../ET" are underscores, it is a
// single component that leads nowhere.
TEST(PcFileName, AnAtariNameBecomesOneSafeComponent) {
    struct Case {
        const char* name;
        const char* nameField;
        const char* extField;
        const char* expected;
    } cases[] = {
        {"a plain name keeps its dot and extension", "DOS     ", "SYS", "DOS.SYS"},
        {"a blank extension gives no dot", "README  ", "   ", "README"},
        {"letters keep their case", "Mixed   ", "txt", "Mixed.txt"},
        {"slashes become underscores", "../../ET", "C/D", ".._.._ET.C_D"},
        {"a name of two dots gets a leading underscore", "..      ", "   ", "_.."},
        {"a name of one dot gets a leading underscore", ".       ", "   ", "_."},
        {"two dots made of a blank name and a dot extension", "        ", ".  ", "_.."},
        {"a blank name and extension give an underscore", "        ", "   ", "_"},
        {"a leading dot alone is kept", ".PROFILE", "   ", ".PROFILE"},
        {"graphics bytes are kept as they are", "\x91\x92\x85    ", "\x9B  ", "\x91\x92\x85.\x9B"},
        {"control bytes become underscores", "\x11\x12\x05\x7F   ", "\x9B  ", "____.\x9B"},
        {"a terminal's controls become underscores", "NL\nX\rY\a ", "\x1B[2", "NL_X_Y_._[2"},
        {"a zero byte ends the name as compactFName reads it", "AB\0CD   ", "TXT", "AB"},
    };
    for (const Case& c : cases) {
        // Fields as the directory holds them: the given bytes, then a terminating zero.
        std::string name(c.nameField, 8);
        std::string ext(c.extField, 3);
        EXPECT_EQ(pcFileName(name.c_str(), ext.c_str()), c.expected) << c.name;
    }
}

// safeFileName takes counted text, so a zero byte is one more character to replace, where
// pcFileName ends at it. The view needs its explicit 5, or it would stop after A. Three dots are
// an ordinary name and stay.
TEST(PcFileName, SafeFileNameReplacesZeroBytesAndSlashes) {
    EXPECT_EQ(safeFileName(std::string_view("A\0B/C", 5)), "A_B_C");
    EXPECT_EQ(safeFileName("\x1B]0;x\a"), "_]0;x_");
    EXPECT_EQ(safeFileName("/"), "_");
    EXPECT_EQ(safeFileName(""), "_");
    EXPECT_EQ(safeFileName("..."), "...");
}

// A directory that ends in a slash gets no second one. At the root the underscore matters most:
// "/.." would be a directory, while "/_.." is a name for a file in it.
TEST(PcFileName, TheOutputPathIsTheDirectoryAndOneComponent) {
    EXPECT_EQ(extractPath("/out", "../../ET", "   "), "/out/.._.._ET");
    EXPECT_EQ(extractPath("/out/", "A       ", "B  "), "/out/A.B");
    EXPECT_EQ(extractPath("", "A       ", "B  "), "A.B");
    EXPECT_EQ(extractPath("/", "..      ", "   "), "/_..");
}

// A name is taken by anything there, a link that leads nowhere too.
TEST(PcFileName, APathExistsWhenAnythingHasTheName) {
    kvtest::TempDir dir("korvan-names");
    kvtest::writeFile(dir.file("file"), "x");
    // The link's target is not created. A check that follows links, as stat does, would call this
    // name free although a link already stands there.
    ASSERT_EQ(symlink(dir.file("none").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_TRUE(pathExists(dir.file("file")));
    EXPECT_TRUE(pathExists(dir.path()));
    EXPECT_TRUE(pathExists(dir.file("dangling")));
    EXPECT_FALSE(pathExists(dir.file("none")));
}

TEST(PcFileWriter, AFullDiskIsAFailedWriteWithItsError) {
    TPcFileWriter w;
    // On Linux this device opens for writing but fails each write with ENOSPC.
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    w.adopt(fd, "/dev/full");
    std::string big(100000, 'x');
    bool wrote = w.write(big.data(), big.size());
    bool closed = w.close();
    // Whether write or close reports the failure depends on how much is buffered, so the pair is
    // judged. The error and the path must still be readable after close.
    EXPECT_FALSE(wrote && closed);
    EXPECT_EQ(w.error(), ENOSPC);
    EXPECT_EQ(w.path(), "/dev/full");
}

TEST(PcFileWriter, AFailureInTheLastBufferShowsAtClose) {
    TPcFileWriter w;
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    w.adopt(fd, "/dev/full");
    EXPECT_TRUE(w.write("abc", 3)) << "only buffered";
    // The device is first written to when close flushes the three bytes. A caller that checks
    // write alone would take this file for complete, so the result of close counts too.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(w.error(), ENOSPC);
}

TEST(PcFileWriter, WritesEveryByte) {
    kvtest::TempDir dir("korvan-pcfile");
    TPcFileWriter w;
    ASSERT_TRUE(w.create(dir.file("out")));
    std::string data;
    for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
    // The data repeats every 256 bytes, so pieces of 253 start at shifting places in it and two
    // swapped pieces would show. The last piece is shorter: 790 * 253 = 199870 leaves 130 bytes,
    // which min gives.
    for (std::size_t at = 0; at < data.size(); at += 253) {
        ASSERT_TRUE(w.write(data.data() + at, std::min<std::size_t>(253, data.size() - at)));
    }
    EXPECT_TRUE(w.close());
    EXPECT_EQ(kvtest::readFile(dir.file("out")), data);
}

// The caller removes an old file with the user's consent before it creates the new
// one: a file or a link that appears in between is never written through.
TEST(PcFileWriter, AFileOrLinkThatAppearedIsNotWrittenThrough) {
    kvtest::TempDir dir("korvan-pcfile");
    kvtest::writeFile(dir.file("victim"), "keep");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("link").c_str()), 0);
    kvtest::writeFile(dir.file("plain"), "old");
    for (const char* name : {"link", "plain"}) {
        TPcFileWriter w;
        EXPECT_FALSE(w.create(dir.file(name))) << name;
        // EEXIST is what an exclusive creation gives for a taken name, links included. A
        // pathExists check followed by a plain open would leave a gap in which the name could
        // appear.
        EXPECT_EQ(w.error(), EEXIST) << name;
    }
    EXPECT_EQ(kvtest::readFile(dir.file("victim")), "keep");
    EXPECT_EQ(kvtest::readFile(dir.file("plain")), "old");
}

TEST(PcFileWriter, AFileThatCannotBeCreatedKeepsItsError) {
    TPcFileWriter w;
    EXPECT_FALSE(w.create("/nonexistent-dir/out"));
    EXPECT_EQ(w.error(), ENOENT);
}

// --- temporary files --------------------------------------------------------------

TEST(TempFiles, TheDirectoryIsTheFirstUsableOfTmpdirTmpAndTmp) {
    kvtest::TempDir a("korvan-tmpa");
    kvtest::TempDir b("korvan-tmpb");
    kvtest::writeFile(a.file("file"), "");
    struct Case {
        const char* name;
        const char* tmpdir;
        const char* tmp;
        std::vector<std::string> expected;
    } cases[] = {
        {"TMPDIR first, then TMP, then /tmp", a.path().c_str(), b.path().c_str(), {a.path(), b.path(), "/tmp"}},
        {"TMP alone", nullptr, b.path().c_str(), {b.path(), "/tmp"}},
        {"neither: /tmp, never the program's or the current directory", nullptr, nullptr, {"/tmp"}},
        {"a missing TMPDIR is passed over", "/nonexistent-dir", b.path().c_str(), {b.path(), "/tmp"}},
        {"a TMPDIR that is a file is passed over", "a-file", nullptr, {"/tmp"}},
        {"an empty TMPDIR is passed over", "", nullptr, {"/tmp"}},
    };
    // The loop puts this path in place of the table's a-file marker. It is kept in a variable
    // because tmpdir is a bare pointer into it.
    const std::string aFile = a.file("file");
    for (const Case& c : cases) {
        const char* tmpdir = c.tmpdir != nullptr && std::string(c.tmpdir) == "a-file" ? aFile.c_str() : c.tmpdir;
        EnvVar e1("TMPDIR", tmpdir);
        EnvVar e2("TMP", c.tmp);
        EXPECT_EQ(tempDirectories(), c.expected) << c.name;
    }
}

TEST(TempFiles, AFreshPrivateFileIsMadeAndAlwaysRemoved) {
    kvtest::TempDir dir("korvan-tmp");
    EnvVar e1("TMPDIR", dir.path());
    std::string path;
    {
        TTempFile t("~kvd");
        ASSERT_TRUE(t.ok());
        path = t.path();
        EXPECT_EQ(path.rfind(dir.path() + "/~kvd", 0), 0u) << path;
        // The name is the directory, a slash, the 4 letters given and 6 characters that make it
        // unique, as many as mkstemp fills in.
        EXPECT_EQ(path.size(), dir.path().size() + 1 + 4 + 6);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_GE(t.fd(), 0);
        EXPECT_TRUE(fcntl(t.fd(), F_GETFD) & FD_CLOEXEC) << "a child program does not inherit it";
        TTempFile other("~kvd");
        EXPECT_NE(other.path(), path);
    }
    EXPECT_FALSE(kvtest::fileExists(path)) << "removed by the destructor";
    {
        TTempFile t("~kvv");
        // release hands the descriptor over, so the test has to close it. The name stays with the
        // object, which can still remove the file.
        int fd = t.release();
        EXPECT_EQ(t.fd(), -1);
        close(fd);
        path = t.path();
        t.remove();
        EXPECT_FALSE(kvtest::fileExists(path)) << "removed at once";
        EXPECT_EQ(t.path(), "");
    }
}

}  // namespace

// The view command's output lies in a directory only its owner can enter; the
// directory and what a converter made in it go when the object does.
TEST(TempFiles, APrivateDirectoryIsTheOwnersAloneAndIsRemovedWithItsFiles) {
    kvtest::TempDir dir("korvan-tmp");
    EnvVar e1("TMPDIR", dir.path());
    std::string path;
    {
        TPrivateDir p("~kvv");
        ASSERT_TRUE(p.ok());
        path = p.path();
        EXPECT_EQ(path.rfind(dir.path() + "/~kvv", 0), 0u) << path;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        kvtest::writeFile(p.file("~kvvtext"), "made by a converter");
        // The removal must unlink this entry itself, since deleting through it would touch a file
        // outside. A directory can be removed once it is empty, so the file and the link go first.
        ASSERT_EQ(symlink("/etc/passwd", p.file("link").c_str()), 0);
    }
    EXPECT_FALSE(kvtest::fileExists(path));
    EXPECT_TRUE(kvtest::fileExists("/etc/passwd")) << "a link inside is removed, not followed";
}

// kvdisk xfd's result is renamed into place from a private directory beside the
// target: made in the parent given, whatever the temporary directory is; an error
// when the parent allows none.
TEST(TempFiles, APrivateDirectoryIsMadeInTheParentGiven) {
    kvtest::TempDir tmp("korvan-tmp");
    kvtest::TempDir parent("korvan-parent");
    // TMPDIR names another usable directory, so a fall back to it would show as a path outside
    // parent. The place matters because rename cannot cross file systems.
    EnvVar e1("TMPDIR", tmp.path());
    std::string path;
    {
        TPrivateDir p = TPrivateDir::in(parent.path(), ".kvdisk-");
        ASSERT_TRUE(p.ok());
        path = p.path();
        EXPECT_EQ(path.rfind(parent.path() + "/.kvdisk-", 0), 0u) << path;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        kvtest::writeFile(p.file("image.xfd"), "made by a tool");
    }
    EXPECT_TRUE(kvtest::namesIn(parent.path()).empty());
    EXPECT_TRUE(kvtest::namesIn(tmp.path()).empty());
    TPrivateDir none = TPrivateDir::in(parent.file("none"), ".kvdisk-");
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.error(), ENOENT);
}
