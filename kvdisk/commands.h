// The subcommands of kvdisk. Each lives in a file of its own with its option
// table, its help and, when it writes JSON, its record's keys (man kvdisk
// documents them); allCommands() lists them. A command takes its parsed command
// line and returns the exit status (messages.h).
#pragma once

#include <string>
#include <vector>

#include "kvdisk/args.h"

struct TCommand {
    const char* name;
    const char* synopsis;  // operands and options after "kvdisk NAME"
    const char* summary;   // one line for the list of commands
    const char* details;   // the command's options and what it does, for its help
    std::vector<TOptionSpec> options;
    std::size_t minOperands;
    std::size_t maxOperands;  // unlimitedOperands when any number goes
    // What each operand stands for; the last stands for every further one.
    std::vector<TWordKind> operandKinds;
    // The keys of its records under --json; empty when it has no --json.
    std::vector<const char*> jsonKeys;
    int (*run)(const TArgs& args);
    bool hidden = false;  // left out of the help (the shell completion's helper)
};

constexpr std::size_t unlimitedOperands = static_cast<std::size_t>(-1);

// Every subcommand, in the order the help lists them.
const std::vector<TCommand>& allCommands();
const TCommand* findCommand(const std::string& name);

// The options that every subcommand takes besides its own.
const std::vector<TOptionSpec>& commonOptions();
// A command's options followed by the common ones.
std::vector<TOptionSpec> optionsOf(const TCommand& c);

// Options that several commands share.
extern const TOptionSpec optForce;
extern const TOptionSpec optJson;
extern const TOptionSpec optDryRun;
extern const TOptionSpec optText;

// The texts of "kvdisk help" and "kvdisk help COMMAND".
std::string programHelp();
std::string commandHelp(const TCommand& c);
std::string versionText();

// The commands, one a file.
const TCommand& infoCommand();
const TCommand& lsCommand();
const TCommand& getCommand();
const TCommand& catCommand();
const TCommand& putCommand();
const TCommand& rmCommand();
const TCommand& undeleteCommand();
const TCommand& fixCommand();
const TCommand& mkdirCommand();
const TCommand& rmdirCommand();
const TCommand& mvCommand();
const TCommand& lockCommand();
const TCommand& unlockCommand();
const TCommand& newCommand();
const TCommand& mkimageCommand();
const TCommand& copyCommand();
const TCommand& dcmCommand();
const TCommand& convertCommand();
const TCommand& xfdCommand();
const TCommand& checkCommand();
const TCommand& dumpCommand();
const TCommand& diffCommand();
const TCommand& mountCommand();
const TCommand& umountCommand();
const TCommand& completeCommand();
