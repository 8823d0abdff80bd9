// Running kvdisk as a user runs it, and the table rows of its tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

namespace kvrun {

// The kvdisk of the runnable tree, with exactly these arguments after its name.
tooltest::RunResult kvdisk(const std::vector<std::string>& args);
tooltest::RunResult run(const std::string& program, const std::vector<std::string>& args);

// A program directory of the test's own: a copy of kvdisk with the given
// templates in TEMPLATE/ beside it (kvdisk finds what ships from its own path).
class ProgramDir {
public:
    ProgramDir();
    const std::string& path() const { return dir.path(); }
    std::string program() const { return dir.file("kvdisk"); }
    void addTemplate(const std::string& name, const imgbuild::Bytes& bytes);
    tooltest::RunResult run(const std::vector<std::string>& args) const { return kvrun::run(program(), args); }

private:
    kvtest::TempDir dir;
};

// One command line against an image made for the row. In args and the expected
// texts, {img} is the image's path and {dir} the row's folder (without a '/').
struct Row {
    std::string name;  // a sentence
    std::function<imgbuild::Bytes()> image;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status = 0;
    std::string imageName = "d.atr";
    // Files put into {dir} before the run: name and bytes.
    std::vector<std::pair<std::string, std::string>> files = {};
    // Checks on {dir} after the run.
    std::function<void(const kvtest::TempDir&)> after = nullptr;
    // Changes to {dir} before the run, after the image and the files are there.
    std::function<void(const kvtest::TempDir&)> before = nullptr;
};

// A row that succeeds without a word: no output, no errors, status 0, the image
// in d.atr; the files put into {dir} first and the checks after.
Row Quiet(std::string name, std::function<imgbuild::Bytes()> image, std::vector<std::string> args,
          std::vector<std::pair<std::string, std::string>> files = {},
          std::function<void(const kvtest::TempDir&)> after = nullptr);

// Runs the row in a folder of its own and checks output, errors and status.
void RunRow(const Row& row);

inline void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name << ":";
    for (const std::string& a : row.args) *os << " " << a;
}

// The row's name as a test name, and as the name of a parameterised test.
std::string RowName(const Row& row);
std::string RowTestName(const testing::TestParamInfo<Row>& info);

// The directory window's text in UTF-8: the divider and the glyphs of its state column.
constexpr const char* bar = "\u2502";

// Bytes as a string and back.
std::string text(const imgbuild::Bytes& b);
imgbuild::Bytes bytes(const std::string& s);

}  // namespace kvrun
