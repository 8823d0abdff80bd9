// Korvan of a copied runnable tree in a private tmux session.
#include "tests/support/korvantree.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace kvtest {

namespace {

// The waits below add up these steps and do not read a clock, so the time spent reading files or
// screens comes on top of a timeout.
constexpr int kPollMs = 50;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

std::string korvanTree() {
    const char* t = std::getenv("KORVAN_TREE");
    if (t == nullptr) {
        throw std::runtime_error("KORVAN_TREE is not set: it names the runnable tree that the build made");
    }
    return t;
}

fs::path copyKorvanTree(const fs::path& dir, const std::string& from) {
    const fs::path tree = dir / "korvan";
    // Without an overwrite option fs::copy() throws when a file is already there, so each copy
    // needs a directory of its own.
    fs::copy(from, tree, fs::copy_options::recursive);
    return tree;
}

std::string waitForFileText(const fs::path& file, const std::string& text, int timeoutMs) {
    std::string s;
    for (int waited = 0;; waited += kPollMs) {
        s = fileExists(file.string()) ? readFile(file.string()) : std::string();
        // The text is tested before the time, so there is at least one read; a timeout of 100
        // gives reads at 0, 50 and 100. Running out of time is no error here: the caller must look
        // in the result.
        if (s.find(text) != std::string::npos || waited >= timeoutMs) {
            return s;
        }
        sleepMs(kPollMs);
    }
}

// The report counts cells from 1, hence the additions: button 0 pressed at (4, 9) is ESC
// [<0;5;10M, and its release ends in m.
std::string sgrMouse(int button, int x, int y, bool press) {
    return "\033[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
           (press ? "M" : "m");
}

std::vector<std::string> convertersOf(const fs::path& tree) {
    std::vector<std::string> programs;
    for (const std::string& n : namesIn((tree / "CONVERT").string())) {
        if (access((tree / "CONVERT" / n).c_str(), X_OK) == 0) programs.push_back(n);
    }
    return programs;
}

void pressKeys(TmuxSession& tmux, std::initializer_list<std::string> keys, int pauseMs) {
    for (const std::string& k : keys) {
        // A failed ASSERT returns from this function only: the remaining keys are not sent, but
        // the caller runs on.
        ASSERT_TRUE(tmux.sendKeys({k})) << k;
        sleepMs(pauseMs);
    }
}

void KorvanInTmuxTest::SetUp() {
    if (!TmuxSession::available()) {
        // Returns from SetUp() before anything is copied, and GoogleTest then leaves out the test
        // body.
        GTEST_SKIP() << "tmux is not installed";
    }
    // Comes before the copy, whose default argument korvanTree() would throw for an unset
    // variable.
    ASSERT_NE(std::getenv("KORVAN_TREE"), nullptr);
    treeDir_ = copyKorvanTree(scratch());
}

void KorvanInTmuxTest::useOwnTemporaryDirectory() {
    tmpDir_ = scratch() / "tmp";
    fs::create_directory(tmpDir_);
    // startProgram() reads env_ at each start, so a program already running is not affected.
    env_.push_back("TMPDIR=" + tmpDir_.string());
}

bool KorvanInTmuxTest::startProgram(const std::vector<std::string>& argv, std::vector<std::string> env) {
    tmux_ = std::make_unique<TmuxSession>(cols_, rows_);
    // Logging is set up before the program starts, so that its first output is caught too; if that
    // fails, nothing is started.
    if (!outputLog_.empty() && !tmux_->logOutputTo(outputLog_)) {
        return false;
    }
    env.insert(env.end(), env_.begin(), env_.end());
    return tmux_->start(argv, env);
}

bool KorvanInTmuxTest::startKorvan(std::vector<std::string> args, const std::vector<std::string>& env) {
    args.insert(args.begin(), (treeDir_ / "korvan").string());
    return startProgram(args, env);
}

TmuxSession& KorvanInTmuxTest::session() {
    if (tmux_ == nullptr) {
        // Lets the screen helpers be called before any start without meeting a null pointer.
        tmux_ = std::make_unique<TmuxSession>();
    }
    return *tmux_;
}

::testing::AssertionResult KorvanInTmuxTest::shows(const std::string& text, int timeoutMs) {
    // Zero stands for showTimeoutMs_, since a default argument cannot name a member of the object.
    if (session().waitForText(text, timeoutMs > 0 ? timeoutMs : showTimeoutMs_)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" never showed:\n" << session().capture();
}

::testing::AssertionResult KorvanInTmuxTest::goes(const std::string& text, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
        // Text that has not appeared yet counts as gone, so wait with shows() first if it is still
        // to come.
        if (session().capture().find(text) == std::string::npos) {
            return ::testing::AssertionSuccess();
        }
        sleepMs(kPollMs);
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" never went:\n" << session().capture();
}

::testing::AssertionResult KorvanInTmuxTest::eventually(const std::function<bool(const ScreenText&)>& test,
                                                        const std::string& what, int timeoutMs) {
    std::string last;
    for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
        // Kept so that a failure prints the very screen that the test last refused.
        last = session().capture();
        if (test(ScreenText(last))) {
            return ::testing::AssertionSuccess();
        }
        sleepMs(kPollMs);
    }
    return ::testing::AssertionFailure() << what << " never held:\n" << last;
}

void KorvanInTmuxTest::type(const std::string& text) {
    ASSERT_TRUE(session().sendLiteral(text));
    sleepMs(pauseMs_);
}

void KorvanInTmuxTest::click(int col, int row) {
    // Press and release go out in one call. Unlike type(), no pause follows, so the caller waits
    // for the effect.
    ASSERT_TRUE(session().sendLiteral(sgrMouse(0, col, row, true) + sgrMouse(0, col, row, false)));
}

void KorvanInTmuxTest::quit() {
    press({"M-F4"});
    // Enter must not be sent before the question is up, or it would go to whatever has the focus.
    ASSERT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

}  // namespace kvtest
