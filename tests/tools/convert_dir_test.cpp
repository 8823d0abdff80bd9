// The converter directory of the runnable tree: the converters and a CONVERT.DES
// (the description-file format) that describes each in one line.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tool_case.h"

namespace {

std::string dirOf(const std::string &path) { return path.substr(0, path.rfind('/')); }

// The description the description reader finds for name: the first line that begins
// with name, then one or more tabs, up to the next tab or the end of the line.
std::string descriptionFor(const std::string &des, const std::string &name) {
  std::istringstream lines(des);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size(), name) != 0) continue;
    size_t at = line.find_first_not_of('\t', name.size());
    if (at == std::string::npos) return "";
    return line.substr(at, line.find('\t', at) - at);
  }
  return "";
}

TEST(ConvertDir, ConvertersAreExecutableInConvert) {
  const std::string dir = dirOf(CONVERT_DES_PATH);
  for (const char *path :
       {TESSARO_PATH, MILDRUN_PATH, VENDREL_PATH, ATASCII_UTF8_PATH, BASIC_LIST_PATH, XEX_MAP_PATH}) {
    EXPECT_EQ(dirOf(path), dir) << path;
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) << path;
  }
}

TEST(ConvertDir, DescriptionFileDescribesEachConverterInOneLine) {
  const std::string des = kvtest::readFile(CONVERT_DES_PATH);
  EXPECT_EQ(des.find('\r'), std::string::npos) << "lines end in LF only";
  ASSERT_FALSE(des.empty());
  EXPECT_EQ(des.back(), '\n');
  for (const char *name : {"tessaro", "mildrun", "vendrel", "atascii-utf8", "basic-list", "xex-map"}) {
    const std::string d = descriptionFor(des, name);
    EXPECT_FALSE(d.empty()) << name;
    EXPECT_LE(d.size(), 37u) << name << ": fits the chooser's description column";
    EXPECT_LE(d.size(), 253u);
  }
}

}  // namespace
