/*
 * Runs a program through tooltest::RunProgram and compares its output, errors and exit status with
 * a table row. RunRow fills a fresh folder with the image, the row's files and the row's own
 * changes, in that order, then runs kvdisk and hands the folder to the row's after check.
 * ProgramDir serves tests that need a copy of the binary with templates beside it.
 */
#include "kvrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/testname.h"

namespace kvrun {
namespace {

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. from must not be empty, or the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

tooltest::RunResult run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return tooltest::RunProgram(program, argv);
}

tooltest::RunResult kvdisk(const std::vector<std::string>& args) {
    return run(KVDISK_PATH, args);
}

ProgramDir::ProgramDir() : dir("korvan-kvdisk-tree") {
    kvtest::writeFile(program(), kvtest::readFile(KVDISK_PATH));
    chmod(program().c_str(), 0755);
    mkdir(dir.file("TEMPLATE").c_str(), 0755);
}

void ProgramDir::addTemplate(const std::string& name, const imgbuild::Bytes& b) {
    kvtest::writeBytes(dir.file("TEMPLATE/" + name), b);
}

Row Quiet(std::string name, std::function<imgbuild::Bytes()> image, std::vector<std::string> args,
          std::vector<std::pair<std::string, std::string>> files, std::function<void(const kvtest::TempDir&)> after) {
    Row row{std::move(name), std::move(image), std::move(args), "", ""};
    row.files = std::move(files);
    row.after = std::move(after);
    return row;
}

void RunRow(const Row& row) {
    kvtest::TempDir dir("korvan-kvdisk");
    auto expand = [&](const std::string& s) {
        return replaceAll(replaceAll(s, "{img}", dir.file(row.imageName)), "{dir}", dir.path());
    };
    // A row without an image writes none here, though {img} still expands to the path it would
    // have.
    if (row.image) kvtest::writeBytes(dir.file(row.imageName), row.image());
    for (const auto& f : row.files) {
        // A folder's entry must come before those of the files in it, as the list is worked off in
        // order.
        if (!f.first.empty() && f.first.back() == '/') {
            mkdir(dir.file(f.first).c_str(), 0755);
        } else {
            kvtest::writeFile(dir.file(f.first), f.second);
        }
    }
    if (row.before) row.before(dir);
    std::vector<std::string> args;
    for (const std::string& a : row.args) args.push_back(expand(a));
    const tooltest::RunResult r = kvdisk(args);
    // EXPECT goes on after a mismatch, so one run reports all three results and still reaches the
    // after check.
    EXPECT_EQ(r.out, expand(row.out)) << "standard output";
    EXPECT_EQ(r.err, expand(row.err)) << "standard error";
    EXPECT_EQ(r.status, row.status) << "exit status";
    if (row.after) row.after(dir);
}

std::string RowName(const Row& row) {
    return testName(row.name.c_str());
}

std::string RowTestName(const testing::TestParamInfo<Row>& info) {
    return RowName(info.param);
}

std::string text(const imgbuild::Bytes& b) {
    return std::string(b.begin(), b.end());
}

imgbuild::Bytes bytes(const std::string& s) {
    return imgbuild::Bytes(s.begin(), s.end());
}

}  // namespace kvrun
