// kvdisk: Korvan's disk layer on the command line, for scripts and Makefiles.
// "kvdisk COMMAND ..." runs one subcommand (commands.h); messages go to standard
// error with the program's name, and nothing waits for an answer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/exepath.h"
#include "disk/fileops.h"
#include "kvdisk/commands.h"
#include "kvdisk/messages.h"

namespace {

// Returns exitUsage so that a caller can report and leave in one statement. The text goes through
// %s, so a percent sign in a user's word is printed as it stands.
int usageError(const std::string& what, const char* command) {
    tell("%s", what.c_str());
    if (command != nullptr) {
        std::fprintf(stderr, "Try 'kvdisk %s --help'.\n", command);
    } else {
        std::fprintf(stderr, "Try 'kvdisk help'.\n");
    }
    return exitUsage;
}

int help(const std::vector<std::string>& operands) {
    if (operands.empty()) {
        std::fputs(programHelp().c_str(), stdout);
        return exitOk;
    }
    const TCommand* c = findCommand(operands[0]);
    if (c == nullptr || operands.size() > 1) {
        return usageError(c == nullptr ? "no command " + operands[0] : "help takes one command", "help");
    }
    std::fputs(commandHelp(*c).c_str(), stdout);
    return exitOk;
}

int runCommand(const TCommand& c, const std::vector<std::string>& words) {
    TArgs args;
    std::string error;
    if (c.hidden) {
        // The completion's helper takes the words of another command line as they are.
        args.operands = words;
    } else if (!parseArgs(words, optionsOf(c), args, error)) {
        return usageError(error, c.name);
    }
    if (args.has("help")) {
        std::fputs(commandHelp(c).c_str(), stdout);
        return exitOk;
    }
    if (args.operands.size() < c.minOperands) {
        return usageError(std::string(c.name) + ": missing operand", c.name);
    }
    if (args.operands.size() > c.maxOperands) {
        return usageError(std::string(c.name) + ": too many operands", c.name);
    }
    TAnswers answers;
    answers.replaceOnDisk = args.has("force");
    answers.goOn = args.has("yes");
    installMessageLines(answers);
    setVerbose(args.has("verbose"));
    setSubject(args.operands.empty() ? "" : args.operands[0]);
    if (args.has("json") && !c.jsonKeys.empty()) setJsonErrors(c.jsonKeys);
    return c.run(args);
}

// A listing cut short by a full disk or a closed pipe is a failure, not a success.
int flushOutput(int status) {
    // stdout is buffered, so a write error may show only at the flush; ferror also catches one
    // from an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        tell("standard output: %s", std::strerror(errno != 0 ? errno : EIO));
        // A status that already tells of a failure is kept: 2 stays 2, and only 0 becomes 1.
        return status == exitOk ? exitFailed : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    failWritesPastTheSizeLimit();
    findProgramDirectories(argc > 0 ? argv[0] : nullptr);
    installMessageLines(TAnswers{});
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(programHelp().c_str(), stderr);
        return exitUsage;
    }
    const std::string name = words[0];
    words.erase(words.begin());
    int status;
    if (name == "--version") {
        if (words.empty()) {
            std::fputs(versionText().c_str(), stdout);
            status = exitOk;
        } else {
            status = usageError("--version takes no operand", nullptr);
        }
    } else if (name == "help" || name == "--help" || name == "-h") {
        status = help(words);
    } else if (const TCommand* c = findCommand(name)) {
        status = runCommand(*c, words);
    } else {
        status = usageError(name[0] == '-' ? "an option before the command: " + name : "no command " + name, nullptr);
    }
    return flushOutput(status);
}
