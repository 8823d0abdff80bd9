// Temporary files never go into a directory that cannot be written: a TMPDIR or
// TMP without write permission is passed over, and with no directory left no file
// or private directory is made; the program's and the current directory are never
// tried.
#include "convert/tempfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/privatedir.h"
#include "envvar.h"
#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

namespace {

// A fresh directory that others may enter, with the permissions given.
class OpenDir {
public:
    // chmod sets the mode exactly, whereas a mode given at creation is cut by the umask, and 0777
    // could end up without write permission for others.
    OpenDir(const char* prefix, mode_t mode) : dir_(prefix) { chmod(dir_.path().c_str(), mode); }
    // This body runs before dir_ is destroyed. Without write permission given back, an ordinary
    // user could not remove what lies in a 0555 directory.
    ~OpenDir() { chmod(dir_.path().c_str(), 0700); }
    const std::string& path() const { return dir_.path(); }

private:
    kvtest::TempDir dir_;
};

bool isEmptyDirectory(const std::string& dir) {
    return std::filesystem::is_empty(dir);
}

TEST(TempFilesUnwritable, OnlyWritableDirectoriesAreTriedAndNeverTheCurrentOne) {
    struct Case {
        const char* name;
        // 0555 lets others enter and list the directory but not create anything in it; 0777 allows
        // that too.
        mode_t tmpdirMode;
        mode_t fallbackMode;
        bool tmpdirTried;
        bool fallbackTried;
    } cases[] = {
        {"both writable: TMPDIR, then the system's directory", 0777, 0777, true, true},
        {"a TMPDIR that cannot be written is passed over", 0555, 0777, false, true},
        {"a system directory that cannot be written is passed over", 0777, 0555, true, false},
        {"neither can be written: no directory at all", 0555, 0555, false, false},
    };
    for (const Case& c : cases) {
        OpenDir tmpdir("korvan-tmpdir", c.tmpdirMode);
        OpenDir fallback("korvan-systmp", c.fallbackMode);
        // Writable by anyone, so that a fall back to the current directory would succeed and show
        // as an extra entry in the list.
        OpenDir cwd("korvan-cwd", 0777);
        EnvVar e1("TMPDIR", tmpdir.path().c_str());
        EnvVar e2("TMP", nullptr);
        std::vector<std::string> expected;
        if (c.tmpdirTried) expected.push_back(tmpdir.path());
        if (c.fallbackTried) expected.push_back(fallback.path());
        // Root may write despite 0555, so the list is made as an ordinary user. A failed chdir
        // counts as false, since the check would then say nothing about the current directory.
        const bool asExpected = kvtest::asUnprivilegedUser(
            [&] { return chdir(cwd.path().c_str()) == 0 && tempDirectories(fallback.path()) == expected; });
        EXPECT_TRUE(asExpected) << c.name;
    }
}

TEST(TempFilesUnwritable, WithNoWritableDirectoryNothingIsMadeAndTheCauseIsKept) {
    OpenDir tmpdir("korvan-tmpdir", 0555);
    OpenDir fallback("korvan-systmp", 0555);
    OpenDir cwd("korvan-cwd", 0777);
    EnvVar e1("TMPDIR", tmpdir.path().c_str());
    EnvVar e2("TMP", nullptr);
    const bool refused = kvtest::asUnprivilegedUser([&] {
        if (chdir(cwd.path().c_str()) != 0) return false;
        TTempFile t("~kvd", tempDirectories(fallback.path()));
        TPrivateDir d("~kvv", tempDirectories(fallback.path()));
        // The lists handed over are empty, as the last row of the test above shows, and still both
        // objects report EACCES, so a caller can tell why nothing was made.
        return !t.ok() && t.path().empty() && t.fd() == -1 && t.error() == EACCES && !d.ok() && d.path().empty() &&
               d.error() == EACCES;
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(isEmptyDirectory(tmpdir.path()));
    EXPECT_TRUE(isEmptyDirectory(fallback.path()));
    EXPECT_TRUE(isEmptyDirectory(cwd.path())) << "the current directory is never written";
}

}  // namespace
