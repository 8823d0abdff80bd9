// A fresh directory per test, removed afterwards, with byte-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/scratchdir.h"

using Bytes = std::vector<std::uint8_t>;

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeScratchDirectory("korvan-font");
        // Must come before the slash is added: TearDown runs even after a failed SetUp, and with
        // dir equal to "/" it would remove the root.
        ASSERT_FALSE(dir.empty());
        dir += "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void writeFile(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Ends in '/' once SetUp has succeeded, so writeFile can append a bare name.
    std::string dir;
};

// A file that cannot be opened gives the same empty result as an empty file.
inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The runnable tree that the build fills, ending in '/'.
inline std::string treeDir() {
    const char* tree = std::getenv("KORVAN_TREE");
    // Without KORVAN_TREE the result is empty, which makes paths built on it relative.
    return tree ? std::string(tree) + "/" : std::string();
}
