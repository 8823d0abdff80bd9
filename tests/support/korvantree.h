// Korvan as a user meets it in a terminal: a copy of the runnable tree that the
// build made (so that its settings file may change), the program started in a
// private tmux session of 80x50, keys pressed with the pause a person leaves, and
// the screen polled until it shows what a test waits for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/inifile.h"
#include "tests/support/screentext.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace kvtest {

// The runnable tree that the build made ($KORVAN_TREE). Throws std::runtime_error
// when the variable is not set.
std::string korvanTree();
// Copies the tree `from` (by default the runnable one) to dir/korvan; that path.
std::filesystem::path copyKorvanTree(const std::filesystem::path& dir, const std::string& from = korvanTree());

// Reads the file until it holds text, at most timeoutMs (the program writes it as
// it goes); what it read last, "" while there is no such file.
std::string waitForFileText(const std::filesystem::path& file, const std::string& text, int timeoutMs = 5000);

// A mouse report as the terminal sends it (SGR form) for the screen cell (x, y),
// counted from 0.
std::string sgrMouse(int button, int x, int y, bool press);
// The converters that Korvan of the tree offers after "No convertion": the
// executable files of its CONVERT directory in name order.
std::vector<std::string> convertersOf(const std::filesystem::path& tree);

// Keys sent one at a time, each followed by the pause a person leaves (a lone Esc
// is told from an Alt prefix by it).
void pressKeys(TmuxSession& tmux, std::initializer_list<std::string> keys, int pauseMs = 150);

// A test of Korvan in tmux: SetUp skips it when tmux is missing and copies the
// runnable tree into the test's scratch directory; each start runs the program in
// a fresh session, which lives until the next start or the end of the test.
class KorvanInTmuxTest : public ::testing::Test {
protected:
    explicit KorvanInTmuxTest(const std::string& scratchPrefix = "korvan-e2e") : scratch_(scratchPrefix) {}
    void SetUp() override;

    // The test's own directory, removed afterwards; the tree lies in it.
    std::filesystem::path scratch() const { return scratch_.path(); }
    std::filesystem::path ini() const { return treeDir_ / "KORVAN.INI"; }
    // Changes the value of an entry of the copied tree's KORVAN.INI.
    void setting(const std::string& key, const std::string& value) { setIniEntry(ini().string(), key, value); }
    // A temporary directory of the test's own (scratch()/tmp) that every program
    // started from now on gets as TMPDIR.
    void useOwnTemporaryDirectory();

    // Starts argv in a new session with extra environment entries "NAME=value".
    bool startProgram(const std::vector<std::string>& argv, std::vector<std::string> env = {});
    // The size of the sessions started from now on (80x50 unless set), and a file
    // that gets every byte the program writes to them ("" for none).
    void sessionSize(int cols, int rows) {
        cols_ = cols;
        rows_ = rows;
    }
    void logOutputTo(const std::string& file) { outputLog_ = file; }
    // Korvan of the copied tree with the arguments (none: the about box opens).
    bool startKorvan(std::vector<std::string> args = {}, const std::vector<std::string>& env = {});
    // Korvan on the image.
    bool start(const std::filesystem::path& image, const std::vector<std::string>& env = {}) {
        return startKorvan({image.string()}, env);
    }
    // The session of the last start (an unstarted one before the first).
    TmuxSession& session();

    // Polls the screen until text shows (by default for showTimeoutMs_).
    ::testing::AssertionResult shows(const std::string& text, int timeoutMs = 0);
    // Polls the screen until text is no longer on it.
    ::testing::AssertionResult goes(const std::string& text, int timeoutMs = 8000);
    // Polls the screen until test holds for it; what names it in the failure.
    ::testing::AssertionResult eventually(const std::function<bool(const ScreenText&)>& test, const std::string& what,
                                          int timeoutMs = 8000);
    void press(std::initializer_list<std::string> keys) { pressKeys(session(), keys, pauseMs_); }
    // The bytes of text as typed, then the pause.
    void type(const std::string& text);
    // A left click at the screen cell (col, row), counted from 0.
    void click(int col, int row);
    // Alt-F4, the question answered with OK; Korvan ends with status 0.
    void quit();

    std::filesystem::path treeDir_;  // the copy of the runnable tree
    std::filesystem::path tmpDir_;   // set by useOwnTemporaryDirectory()
    int pauseMs_ = 150;              // after each key
    int showTimeoutMs_ = 8000;       // how long shows() waits by default

private:
    int cols_ = 80;
    int rows_ = 50;
    std::string outputLog_;
    kvtest::TempDir scratch_;
    std::vector<std::string> env_;
    std::unique_ptr<TmuxSession> tmux_;
};

}  // namespace kvtest
