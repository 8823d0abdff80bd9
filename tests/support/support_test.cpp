// The tests' own helpers where a fault would hide others: a scratch directory that
// removes what is not its own, a read that passes a missing file off as an empty one,
// and files of no bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

namespace {

TEST(TempDir, RemovesItsTreeButNothingALinkInItPointsTo) {
    kvtest::TempDir outside("korvan-support");
    kvtest::writeFile(outside.file("kept"), "mine");
    std::string path;
    {
        kvtest::TempDir dir("korvan-support");
        path = dir.path();
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        kvtest::writeFile(dir.file("sub/file"), "x");
        ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("link").c_str()), 0);
    }
    EXPECT_FALSE(kvtest::fileExists(path));
    EXPECT_EQ(kvtest::readFile(outside.file("kept")), "mine");
}

TEST(Files, AFileThatCannotBeReadIsAnErrorNamingItNotAnEmptyFile) {
    kvtest::TempDir dir("korvan-support");
    for (const std::string& path : {dir.file("missing"), dir.path()}) {
        try {
            kvtest::readFile(path);
            ADD_FAILURE() << path << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(Files, NoBytesMakeAnEmptyFile) {
    kvtest::TempDir dir("korvan-support");
    kvtest::writeBytes(dir.file("bytes"), {});
    kvtest::writeFile(dir.file("text"), "");
    EXPECT_EQ(kvtest::readFile(dir.file("bytes")), "");
    EXPECT_EQ(kvtest::readFile(dir.file("text")), "");
    imgbuild::TempFile image(imgbuild::Bytes(), ".atr");
    EXPECT_TRUE(image.contents().empty());
}

}  // namespace
