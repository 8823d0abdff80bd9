// What kvdisk tells its user, and how the disk layer's message boxes become lines
// on standard error. Nothing is interactive: a question gets the safe answer (no
// overwrite, no continue) unless an option of the command line answers it.
//
// Under --json every message is also a record on standard output, with the
// command's keys: "image" the image being worked on, "error" the message.
#pragma once

#include <string>
#include <vector>

// Exit statuses.
constexpr int exitOk = 0;
constexpr int exitFailed = 1;  // a finding, or a partial failure
constexpr int exitUsage = 2;

constexpr const char* programName = "kvdisk";

// Which questions are answered yes. A question with Yes and No buttons is the
// disk's own "replace this file?" (answered by -f); one with OK and Cancel asks
// whether to go on (answered by -y). Retry is never chosen: a failing read
// would be asked again without end.
struct TAnswers {
    bool replaceOnDisk = false;
    bool goOn = false;
};

// Installs the disk layer's message handler that answers by answers.
void installMessageLines(const TAnswers& answers);

// Prints "kvdisk: " and the formatted text as one line on standard error.
void tell(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same for what is no failure (what a disk without a file system holds):
// under --json it makes no record.
void note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// With -v: prints "kvdisk: " and the formatted text, a step of the command, on
// standard error; without, nothing.
void step(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void setVerbose(bool on);

// Under --json: each message from now on is also a record of these keys on
// standard output; empty keys: none is.
void setJsonErrors(const std::vector<const char*>& keys);
const std::vector<const char*>& jsonKeys();
// The image that the messages from now on concern ("image" of their records).
void setSubject(const std::string& image);

// The text of the last line that tell or the disk layer printed ("" when none),
// for reports that carry it (check --json).
const std::string& lastMessage();
void clearLastMessage();
