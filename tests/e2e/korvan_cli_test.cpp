// Korvan's command line: --help and --version answer without taking the terminal,
// an unknown option is a usage error, and "--" lets an image name begin with '-'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;

namespace {

// Runs the korvan program with different arguments and checks how it answers. A Row pairs
// arguments with the expected output, error text and exit status; the table test runs each row as
// a plain child process, with no tmux. The last test needs a terminal, because there Korvan really
// opens an image, so it runs in tmux on a copy of the tree named by KORVAN_TREE.
struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string stdoutStart;  // what standard output begins with
    std::string stderrText;   // all of standard error
    int status;
};

TEST(KorvanCommandLine, OptionsAnswerOnTheConsole) {
    const std::string usage = "Usage: korvan [--] [IMAGE]\n       korvan --help | --version\n";
    const std::string version = std::string("korvan ") + KORVAN_VERSION_TEXT + "\n";
    const Row rows[] = {
        {"--help prints the usage and the options", {"--help"}, usage, "", 0},
        {"-h is --help", {"-h"}, usage, "", 0},
        {"--version prints the suite's version", {"--version"}, version, "", 0},
        {"arguments after --version are not looked at", {"--version", "image.atr"}, version, "", 0},
        {"an unknown long option is a usage error",
         {"--verbose"},
         "",
         "korvan: unknown option '--verbose'\nTry 'korvan --help'.\n",
         2},
        {"an unknown short option is one too",
         {"-x", "image.atr"},
         "",
         "korvan: unknown option '-x'\nTry 'korvan --help'.\n",
         2},
    };
    for (const Row& r : rows) {
        std::vector<std::string> argv = {KORVAN_PATH};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        const tooltest::RunResult got = tooltest::RunProgram(KORVAN_PATH, argv);
        // Just the beginning is compared, because --help goes on to list the options after the
        // usage lines.
        EXPECT_EQ(got.out.substr(0, r.stdoutStart.size()), r.stdoutStart) << r.name << "\n" << got.out;
        // An empty prefix matches any output, so the error rows need this second check that
        // standard output stays empty.
        if (r.stdoutStart.empty()) {
            EXPECT_EQ(got.out, "") << r.name;
        }
        EXPECT_EQ(got.err, r.stderrText) << r.name;
        EXPECT_EQ(got.status, r.status) << r.name;
    }
}

// Output to a pipe or a file, input from no terminal: one line says why, with
// status 1, and nothing else is written (no escape codes, no wait for keys).
TEST(KorvanCommandLine, WithoutATerminalKorvanRefusesInOneLine) {
    const tooltest::RunResult got = tooltest::RunProgram(KORVAN_PATH, {KORVAN_PATH, "image.atr"});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    const std::string why = ": standard input and output are not a terminal.\n";
    EXPECT_EQ(got.err.rfind("Cannot use the terminal \"", 0), 0u) << got.err;
    ASSERT_GE(got.err.size(), why.size()) << got.err;
    EXPECT_EQ(got.err.substr(got.err.size() - why.size()), why) << got.err;
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << "one line: " << got.err;
    EXPECT_EQ(got.err.find('\033'), std::string::npos) << "no escape codes: " << got.err;
}

TEST(KorvanCommandLine, TheHelpNamesEveryOptionAndTheSettingsFile) {
    const tooltest::RunResult got = tooltest::RunProgram(KORVAN_PATH, {KORVAN_PATH, "--help"});
    // The spaces after "--" make it match the entry of that option itself; a bare "--" would
    // already be found in "--help".
    for (const char* text : {"-h, --help", "--version", "--  ", "KORVAN.INI", "$XDG_CONFIG_HOME/korvan/KORVAN.INI"}) {
        EXPECT_NE(got.out.find(text), std::string::npos) << text << " in\n" << got.out;
    }
}

TEST(KorvanCommandLine, AfterTwoDashesANameThatBeginsWithADashIsTheImage) {
    if (!TmuxSession::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const char* tree = std::getenv("KORVAN_TREE");
    ASSERT_NE(tree, nullptr);
    TmuxSession tmux;
    // A copy of the runnable tree: opening an image writes the working directory.
    const fs::path copy = kvtest::copyKorvanTree(tmux.directory(), tree);
    fs::copy_file(copy / "DEMO.ATR", fs::path(tmux.directory()) / "-demo.atr");
    // The image has to be given as a bare name, since with a directory in front it would no longer
    // begin with a dash. The name therefore resolves against the working directory, which must be
    // set before the start.
    tmux.setWorkingDirectory(tmux.directory());
    ASSERT_TRUE(tmux.start({(copy / "korvan").string(), "--", "-demo.atr"}));
    EXPECT_TRUE(tmux.waitForText("README  .TXT")) << tmux.capture();
}

}  // namespace
