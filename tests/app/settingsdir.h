// A fresh directory per test, removed afterwards, for a settings file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

class SettingsDir : public ::testing::Test {
protected:
    // Names in the directory, to see that no temporary file is left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }

    kvtest::TempDir scratch{"korvan-ini"};
    std::filesystem::path dir = scratch.path();
    std::string ini = (dir / "KORVAN.INI").string();
};
