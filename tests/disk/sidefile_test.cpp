// The file beside its target that every output is written into: what is at the
// target before (nothing, a file, a link) and the permissions asked for, against
// what is there after a commit and after none.
#include "disk/sidefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

// The mask can be read only by setting another, so it becomes 0 for a moment and is then put back.
// With a mask of 022 the result is 0666 & ~022 = 0644, the mode a plainly created file gets.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

enum class Before { nothing, file0640, linkToFile, danglingLink };

// Puts at dir/OUT what the case names; "victim" is what a link leads to.
void prepare(const kvtest::TempDir& dir, Before before) {
    const std::string target = dir.file("OUT");
    switch (before) {
        case Before::nothing: break;
        case Before::file0640:
            kvtest::writeFile(target, "old");
            // Set by chmod once the file exists, since the mask would take bits from a mode given
            // at creation.
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            break;
        case Before::linkToFile:
            kvtest::writeFile(dir.file("victim"), "the victim's bytes");
            // 0600 differs from the 0644 that a mask of 022 gives a new file, so a mode taken
            // through the link would show. The link's text below is relative and is resolved from
            // the link's own directory.
            ASSERT_EQ(chmod(dir.file("victim").c_str(), 0600), 0);
            ASSERT_EQ(symlink("victim", target.c_str()), 0);
            break;
        case Before::danglingLink: ASSERT_EQ(symlink("victim", target.c_str()), 0); break;
    }
}

TEST(SideFile, ReplacesWhatIsAtTheTargetOnlyOnCommitAndNeverWritesThroughALink) {
    using P = TSideFile::Permissions;
    struct Case {
        const char* name;
        Before before;
        P permissions;
        mode_t mode;  // 0: a new file's
        std::vector<std::string> after;
    } cases[] = {
        {"nothing there, permissions kept: a new file's", Before::nothing, P::keep, 0, {"OUT"}},
        {"a file keeps its permissions", Before::file0640, P::keep, 0640, {"OUT"}},
        {"a file gets a new file's when asked", Before::file0640, P::newFile, 0, {"OUT"}},
        {"a link is replaced, its file lends no permissions", Before::linkToFile, P::keep, 0, {"OUT", "victim"}},
        {"a link is replaced with a new file's", Before::linkToFile, P::newFile, 0, {"OUT", "victim"}},
        {"a dangling link is replaced, nothing made where it leads", Before::danglingLink, P::keep, 0, {"OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir("korvan-sidefile");
        const std::string target = dir.file("OUT");
        prepare(dir, c.before);
        struct stat was;
        // lstat looks at the link itself, so a dangling link counts as existing here; stat would
        // report it as absent.
        const bool existed = lstat(target.c_str(), &was) == 0;
        {
            // Leaving this block destroys the object with a byte written and no commit, which must
            // leave the target as it was.
            TSideFile uncommitted(target, c.permissions);
            ASSERT_TRUE(uncommitted.ok());
            ASSERT_TRUE(uncommitted.write("x", 1));
        }
        struct stat st;
        EXPECT_EQ(lstat(target.c_str(), &st) == 0, existed) << "not committed: the target stays";
        if (existed) {
            // An equal inode number shows that the target is still the same file or link, not a
            // new one under the old name.
            EXPECT_EQ(st.st_ino, was.st_ino);
        }

        TSideFile out(target, c.permissions);
        ASSERT_TRUE(out.ok());
        // rfind limited to position 0 is a test for a prefix: the temporary file lies in the
        // target's own directory, under a hidden name made from the target's.
        EXPECT_EQ(out.path().rfind(dir.path() + "/.OUT.", 0), 0u) << out.path();
        const std::string big(200000, 'N');
        ASSERT_TRUE(out.write(big.data(), big.size()));
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(out.error(), 0);
        EXPECT_TRUE(out.path().empty());
        // Again lstat, because stat would follow a link left at the target and report the regular
        // file behind it.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own at the target";
        // 07777 drops the file type bits and keeps the permissions; a mode of 0 in the table
        // stands for whatever the current mask gives.
        EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : newFileMode());
        EXPECT_TRUE(kvtest::readFile(target) == big);
        // The whole directory is compared, so a leftover of the uncommitted object above would
        // show here as well.
        EXPECT_EQ(kvtest::namesIn(dir.path()), c.after) << "no temporary file is left";
        if (c.before == Before::linkToFile) {
            EXPECT_EQ(kvtest::readFile(dir.file("victim")), "the victim's bytes");
            ASSERT_EQ(stat(dir.file("victim").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

}  // namespace

namespace {

// The one policy of every output: a target that is neither a regular file nor
// a link is never replaced, and no temporary file is left beside it.
TEST(SideFile, ATargetThatIsNoRegularFileIsRefused) {
    kvtest::TempDir dir("korvan-sidefile");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    kvtest::writeFile(dir.file("plain"), "x");
    // The link leads to a directory, which is itself refused: the answer must come from the link
    // and not from what it leads to.
    ASSERT_EQ(symlink("sub", dir.file("link").c_str()), 0);
    EXPECT_FALSE(mayReplaceTarget(dir.file("fifo")));
    EXPECT_FALSE(mayReplaceTarget(dir.file("sub")));
    EXPECT_TRUE(mayReplaceTarget(dir.file("plain")));
    EXPECT_TRUE(mayReplaceTarget(dir.file("link"))) << "a link is replaced itself";
    EXPECT_TRUE(mayReplaceTarget(dir.file("none")));
    for (const char* name : {"fifo", "sub"}) {
        TSideFile out(dir.file(name), TSideFile::Permissions::keep);
        EXPECT_FALSE(out.ok()) << name;
        // The error tells the two refusals apart: EISDIR for the directory, EEXIST for the FIFO.
        EXPECT_EQ(out.error(), std::string(name) == "sub" ? EISDIR : EEXIST) << name;
        EXPECT_FALSE(out.commit()) << name;
    }
    struct stat st;
    // The type is read with lstat, without opening the FIFO, as an open could block until another
    // process takes the other end.
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
