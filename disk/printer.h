// TPrinter: where the directory printout goes, as the settings value
// Drukarka/Urzadzenie names it.
// - A device or file path: opened for appending (a file is made when missing);
//   every write goes to it at once.
// - "|command": the rest of the value is a command line, the user's own, run by
//   /bin/sh -c as a print command is on Unix (so "|lpr -P office" and
//   "|cat >listing.txt" work). It gets the bytes on its standard input; its own
//   output and messages go to /dev/null, since the screen is Korvan's. The
//   printout has reached it when it has read them all and ended with status 0.
//   A printout that is given up ends the command (SIGTERM to its process
//   group), so that a command that will not end cannot hold Korvan.
// Bytes are sent unchanged. Nothing here talks to the user.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class TPrinter {
public:
    explicit TPrinter(std::string setting);
    ~TPrinter();  // gives up what is not closed (Abandon)
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    bool IsCommand() const;
    // Opens the path or starts the command, giving up an earlier one first. 1
    // when ready for bytes.
    int Open();
    // Sends bytes from s[*done] on, advancing *done; 1 when all of s was taken.
    int Write(const std::string& s, std::size_t* done);
    // Closes the path, or ends the command's input and waits for it. 1 when the
    // printout is complete: the path closed without an error, the command ended
    // with status 0.
    int Close();
    // Closes the path, or ends the command and waits for it.
    void Abandon();

    // The printer as the user knows it: the path, or the command line.
    std::string Name() const;
    // Why the last Open, Write or Close failed ("Permission denied", "ended with
    // status 1").
    const std::string& Why() const { return why; }

private:
    int startCommand();
    int waitCommand();
    // 1 for a command's wait status of success; else 0 with the reason kept.
    int endedAs(int status);
    // Why a write to a command that closed its input failed.
    int commandStopped();
    int fail(const std::string& reason);
    int failWithErrno(int err);

    std::string setting;
    std::string why;
    int fd;     // the path, or the command's standard input; -1 when closed
    pid_t pid;  // the command while it runs, else -1
};
