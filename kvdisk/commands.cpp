// The list of subcommands and the help texts.
#include "kvdisk/commands.h"

#include "korvan_version.h"

// A const at namespace scope is private to its file by default; the extern declarations in
// commands.h are what let the other commands use these four.
const TOptionSpec optForce{'f', "force", false};
const TOptionSpec optJson{0, "json", false};
const TOptionSpec optDryRun{'n', "dry-run", false};
const TOptionSpec optText{0, "text", false};

const std::vector<TOptionSpec>& commonOptions() {
    static const std::vector<TOptionSpec> common{{'y', "yes", false}, {'v', "verbose", false}, {'h', "help", false}};
    return common;
}

// Returns a new list at each call. The command's own options come first, so a search that stops at
// the first match, as the completion's does, prefers them to the common ones.
std::vector<TOptionSpec> optionsOf(const TCommand& c) {
    std::vector<TOptionSpec> spec = c.options;
    spec.insert(spec.end(), commonOptions().begin(), commonOptions().end());
    return spec;
}

// The table is built on the first call from copies of what each function returns, and never
// changes afterwards, so pointers into it stay good.
const std::vector<TCommand>& allCommands() {
    static const std::vector<TCommand> table{
        infoCommand(),  lsCommand(),     getCommand(),  catCommand(),     putCommand(),    rmCommand(),
        undeleteCommand(), mkdirCommand(), rmdirCommand(), mvCommand(),   lockCommand(),   unlockCommand(),
        newCommand(),   mkimageCommand(), copyCommand(), dcmCommand(),   convertCommand(), xfdCommand(),
        checkCommand(), fixCommand(),   dumpCommand(),  diffCommand(),  mountCommand(),   umountCommand(),
        completeCommand(),
    };
    return table;
}

// The match is exact, case included. Hidden commands are found too, so a caller that must not show
// them checks hidden itself.
const TCommand* findCommand(const std::string& name) {
    for (const TCommand& c : allCommands()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

std::string programHelp() {
    std::string text =
        "Usage: kvdisk COMMAND [OPTION]... OPERAND...\n"
        "Atari disk images (ATR, XFD, ATX, PRO, DCM, gzip-compressed) with Atari DOS 2.x\n"
        "or SpartaDOS, from the command line.\n"
        "\n"
        "Commands:\n";
    for (const TCommand& c : allCommands()) {
        if (c.hidden) continue;
        std::string left = std::string("  ") + c.name;
        // Pads the name to the column where the summaries start, the same as in the hand-written
        // help line below: "  check" has 7 characters and gets 3 spaces. A longer string would be
        // cut to 10.
        left.resize(10, ' ');
        text += left + c.summary + "\n";
    }
    text +=
        "  help    this text, or a command's: kvdisk help COMMAND\n"
        "\n"
        "Options of every command, before or after the operands (-- ends them):\n"
        "  -y, --yes      answer yes where a question would be asked\n"
        "  -v, --verbose  tell each step on standard error\n"
        "  -h, --help     the command's help\n"
        "  --version      the version (alone)\n"
        "\n"
        "Exit status: 0 success, 1 a finding or a partial failure, 2 a usage error.\n";
    return text;
}

// The full stop is added here, so a summary is written without one; details must be empty or end
// with a newline, because the common options follow it directly.
std::string commandHelp(const TCommand& c) {
    return std::string("Usage: kvdisk ") + c.name + " " + c.synopsis + "\n" + c.summary + ".\n\n" + c.details +
           "  -y, --yes    answer yes where a question would be asked\n"
           "  -v, --verbose\n"
           "               tell each step on standard error\n"
           "  -h, --help   this text\n";
}

std::string versionText() {
    return std::string("kvdisk (Korvan) ") + KORVAN_VERSION + "\n";
}
