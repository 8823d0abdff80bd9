// A fresh directory per test, removed afterwards, with helpers to put a settings
// file into it and read it back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/scratchdir.h"

class SettingsDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string made = makeScratchDirectory("korvan-ini");
        ASSERT_FALSE(made.empty());
        dir = made;
        ini = (dir / "KORVAN.INI").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Names in the directory, to see that no temporary file is left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }

    std::filesystem::path dir;
    std::string ini;
};
