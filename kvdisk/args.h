// The command line of one subcommand, parsed as common Unix tools do: options
// before or after the operands, short ones joined (-al) or with their value
// attached (-Cdir), long ones with "=" or a separate value, "--" ends options,
// and "-" alone is an operand.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// What a word of the command line stands for, so that the shell's completion
// offers the right things.
enum class TWordKind {
    none,      // nothing to offer (a number, a new Atari name)
    pcFile,    // a file of the PC (an image, a PC file to copy)
    pcDir,     // a directory of the PC
    diskName,  // a file of the image: an Atari name or mask, with its directory
    diskDir,   // a directory of the image
    format,    // a format of kvdisk new
    formatOrAuto,  // the same, or auto (kvdisk mkimage)
    program,   // a converter of CONVERT/, or a path
};

struct TOptionSpec {
    char shortName;        // 0 when there is none
    const char* longName;  // the option's name in TArgs, without "--"
    bool takesValue;
    TWordKind value = TWordKind::none;  // what the value stands for
};

struct TArgs {
    std::vector<std::string> operands;
    std::set<std::string> flags;                // by long name
    std::map<std::string, std::string> values;  // by long name; the last given wins

    bool has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    // The value given, or fallback.
    std::string value(const std::string& name, const std::string& fallback = "") const;
};

// Parses args (the words after the subcommand's name). False with error set to
// one line for an unknown option or a missing value.
bool parseArgs(const std::vector<std::string>& args, const std::vector<TOptionSpec>& spec, TArgs& out,
               std::string& error);
