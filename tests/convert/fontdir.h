// A fresh directory per test for the font files it writes, and the runnable tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

using Bytes = std::vector<std::uint8_t>;

class FontDir : public ::testing::Test {
protected:
    void writeFile(const std::string& name, const Bytes& bytes) const { kvtest::writeBytes(dir + name, bytes); }

    kvtest::TempDir scratch{"korvan-font"};
    std::string dir = scratch.path() + "/";
};

// The runnable tree that the build fills, ending in '/'.
inline std::string treeDir() {
    const char* tree = std::getenv("KORVAN_TREE");
    return tree ? std::string(tree) + "/" : std::string();
}
