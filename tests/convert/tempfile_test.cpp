// Temporary files never go into a directory that cannot be written: a program
// directory or a current directory without write permission is passed over, and
// with no directory left no file or private directory is made.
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
    // The mode is set by chmod because one given at creation would be narrowed by the umask.
    OpenDir(const char* prefix, mode_t mode) : dir_(prefix) { chmod(dir_.path().c_str(), mode); }
    // This body runs before dir_ is destroyed, so the owner can write to the directory again by
    // the time the member's destructor runs.
    ~OpenDir() { chmod(dir_.path().c_str(), 0700); }
    const std::string& path() const { return dir_.path(); }

private:
    kvtest::TempDir dir_;
};

bool isEmptyDirectory(const std::string& dir) {
    return std::filesystem::is_empty(dir);
}

TEST(TempFilesUnwritable, OnlyWritableProgramAndCurrentDirectoriesAreTried) {
    // The expected lists name only the program's and the current directory, so neither variable
    // may contribute one of its own.
    EnvVar e1("TMPDIR", nullptr);
    EnvVar e2("TMP", nullptr);
    struct Case {
        const char* name;
        mode_t exeMode;
        mode_t cwdMode;
        bool exeTried;
        bool cwdTried;
    } cases[] = {
        {"both writable: the program's directory, then the current one", 0777, 0777, true, true},
        {"a program directory that cannot be written is passed over", 0555, 0777, false, true},
        {"a current directory that cannot be written is passed over", 0777, 0555, true, false},
        {"neither can be written: no directory at all", 0555, 0555, false, false},
    };
    for (const Case& c : cases) {
        OpenDir exe("korvan-exe", c.exeMode);
        OpenDir cwd("korvan-cwd", c.cwdMode);
        const std::string exePath = exe.path() + "/";
        std::vector<std::string> expected;
        // The vectors are compared in order, so the program's directory, with its trailing slash,
        // has to precede the current one, which is spelled ".".
        if (c.exeTried) expected.push_back(exePath);
        if (c.cwdTried) expected.emplace_back(".");
        // Permission bits do not hold root back, so the check runs as an unprivileged user. A
        // failed chdir makes the result false instead of letting the list be built from some other
        // current directory.
        const bool asExpected = kvtest::asUnprivilegedUser(
            [&] { return chdir(cwd.path().c_str()) == 0 && tempDirectories(exePath) == expected; });
        EXPECT_TRUE(asExpected) << c.name;
    }
}

TEST(TempFilesUnwritable, WithNoWritableDirectoryNothingIsMadeAndTheCauseIsKept) {
    EnvVar e1("TMPDIR", nullptr);
    EnvVar e2("TMP", nullptr);
    OpenDir exe("korvan-exe", 0555);
    OpenDir cwd("korvan-cwd", 0555);
    const std::string exePath = exe.path() + "/";
    const bool refused = kvtest::asUnprivilegedUser([&] {
        if (chdir(cwd.path().c_str()) != 0) return false;
        TTempFile t("~kvd", exePath);
        TPrivateDir d("~kvv", exePath);
        // A failed object must look wholly unmade: no path, no descriptor, and the refusal's own
        // error code still readable afterwards.
        return !t.ok() && t.path().empty() && t.fd() == -1 && t.error() == EACCES && !d.ok() && d.path().empty() &&
               d.error() == EACCES;
    });
    EXPECT_TRUE(refused);
    // By now t and d are destroyed, so this looks at what is left on the disk rather than at what
    // the objects reported.
    EXPECT_TRUE(isEmptyDirectory(exe.path()));
    EXPECT_TRUE(isEmptyDirectory(cwd.path()));
}

}  // namespace
