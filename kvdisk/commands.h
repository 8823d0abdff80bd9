// The subcommands of kvdisk: each takes its parsed command line and returns the
// exit status (messages.h).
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
    int (*run)(const TArgs& args);
};

constexpr std::size_t unlimitedOperands = static_cast<std::size_t>(-1);

// Every subcommand, in the order the help lists them.
const std::vector<TCommand>& allCommands();
const TCommand* findCommand(const std::string& name);

// The options that every subcommand takes besides its own.
const std::vector<TOptionSpec>& commonOptions();

// The texts of "kvdisk help" and "kvdisk help COMMAND".
std::string programHelp();
std::string commandHelp(const TCommand& c);
std::string versionText();

int runInfo(const TArgs& args);
int runLs(const TArgs& args);
int runGet(const TArgs& args);
int runCat(const TArgs& args);
int runPut(const TArgs& args);
int runRm(const TArgs& args);
int runNew(const TArgs& args);
int runCopy(const TArgs& args);
int runDcm(const TArgs& args);
int runXfd(const TArgs& args);
int runCheck(const TArgs& args);
int runDump(const TArgs& args);

// The commands that live in a file of their own with their option table and help.
const TCommand& convertCommand();
