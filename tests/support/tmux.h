// A private tmux server for end-to-end tests: one detached session of a fixed size in
// which a program runs, keys typed into it, and its screen read back.
//
// Every session has its own server (its own socket), so tests can run side by side;
// the destructor kills the server whatever happened in the test. No shell text is ever
// built from the arguments: the program's argument vector reaches it unchanged.
#pragma once

#include <string>
#include <vector>

#include "tests/support/tempdir.h"

class TmuxSession {
public:
    // True when a tmux program is on the PATH.
    static bool available();

    TmuxSession(int cols = 80, int rows = 50);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts argv[0] with the given arguments in the pane (TERM=tmux-256color), with
    // extra environment entries "NAME=value". False when tmux could not start it.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // The directory the program starts in (set before start; default: the test's).
    void setWorkingDirectory(const std::string& dir) { workDir_ = dir; }
    // Every byte the program writes to the pane is appended to the file, from its
    // first on (set before start; a path with a single quote is refused).
    bool logOutputTo(const std::string& file);

    // Sends tmux key names ("F10", "M-d", "C-Right", "S-F3", "KP+", "Escape", "BSpace").
    bool sendKeys(const std::vector<std::string>& keys);
    // Sends the bytes of text as typed, escape characters included.
    bool sendLiteral(const std::string& text);

    // The pane's text, one line per row; with attributes as escape sequences when asked.
    std::string capture(bool withAttributes = false) const;
    // Polls the pane until text shows, at most timeoutMs; false when it never did.
    bool waitForText(const std::string& text, int timeoutMs = 10000) const;
    // Waits until the program has ended; its exit status (128 + signal when killed),
    // or -1 when it still runs after timeoutMs.
    int waitForExit(int timeoutMs = 10000) const;

    // A scratch directory that lives as long as the session (for logs and files).
    const std::string& directory() const { return dir_.path(); }

    // The pane's state as tmux formats it ("#{mouse_any_flag}", "#{pane_pid}"), without
    // the trailing newline.
    std::string paneFormat(const std::string& format) const;
    // The process id of the program started in the pane, 0 when it is not running.
    int programPid() const;

    // Resizes the window as a terminal emulator would.
    bool resize(int cols, int rows);

private:
    int tmux(const std::vector<std::string>& args, std::string* out = nullptr) const;

    int cols_;
    int rows_;
    std::string socket_;      // the -L name
    std::string socketPath_;  // the server's socket file, removed at the end
    kvtest::TempDir dir_{"korvan-e2e"};
    std::string statusFile_;
    bool started_ = false;
    std::string workDir_;
    std::string outputLog_;
};
