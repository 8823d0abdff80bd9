// The table of subcommands and the help texts.
#include "kvdisk/commands.h"

#include "korvan_version.h"

namespace {

const TOptionSpec optForce{'f', "force", false};
const TOptionSpec optJson{0, "json", false};

}  // namespace

const std::vector<TOptionSpec>& commonOptions() {
    static const std::vector<TOptionSpec> common{{'y', "yes", false}, {'h', "help", false}};
    return common;
}

const std::vector<TCommand>& allCommands() {
    static const std::vector<TCommand> table{
        {"info",
         "IMAGE [--json]",
         "image type, geometry, DOS, free sectors, volume name",
         "  --json      one JSON object instead of the lines\n",
         {optJson},
         1,
         1,
         runInfo},
        {"ls",
         "IMAGE [DIR] [-a] [-l] [--json]",
         "the directory as Korvan's directory window lists it",
         "  DIR         a directory on the disk, as a path: UTILS/TOOLS\n"
         "  -a, --all   with the deleted entries that Atari DOS 2.x keeps\n"
         "  -l, --long  with the dates and times (SpartaDOS; Atari DOS 2.x keeps none)\n"
         "  --json      one JSON object per entry, one a line, with every field\n",
         {{'a', "all", false}, {'l', "long", false}, optJson},
         1,
         2,
         runLs},
        {"get",
         "IMAGE NAME... [-C DIR] [-f] [--convert PROGRAM]",
         "copy files out into PC files",
         "  NAME           an Atari name or mask (*.COM, *.* for every file), with its\n"
         "                 directory in front when it is not the main one: UTILS/*.*\n"
         "  -C, --directory DIR\n"
         "                 write the files into DIR (an existing directory), not here\n"
         "  -f, --force    replace PC files of the same names\n"
         "  --convert PROGRAM\n"
         "                 run the converter PROGRAM on each file: a path, or the name\n"
         "                 of a program of the CONVERT directory beside kvdisk\n",
         {{'C', "directory", true}, optForce, {0, "convert", true}},
         2,
         unlimitedOperands,
         runGet},
        {"cat",
         "IMAGE NAME... [--convert PROGRAM]",
         "copy files out to standard output",
         "  NAME           as for get; the files follow one another\n"
         "  --convert PROGRAM\n"
         "                 as for get\n",
         {{0, "convert", true}},
         2,
         unlimitedOperands,
         runCat},
        {"put",
         "IMAGE FILE... [--as NAME] [-d DIR] [-f]",
         "copy PC files onto the disk",
         "  FILE         a PC file, or a directory whose files (not its subdirectories)\n"
         "               are copied; each takes an Atari name made from its own name\n"
         "  --as NAME    the Atari name of the one FILE\n"
         "  -d, --dir DIR\n"
         "               copy into the directory DIR of the disk, not the main one\n"
         "  -f, --force  replace files of the same names on the disk\n",
         {{0, "as", true}, {'d', "dir", true}, optForce},
         2,
         unlimitedOperands,
         runPut},
        {"rm",
         "IMAGE NAME... [-f]",
         "delete files",
         "  NAME         as for get; an empty SpartaDOS directory is deleted as a file\n"
         "  -f, --force  delete locked files too\n",
         {optForce},
         2,
         unlimitedOperands,
         runRm},
        {"new",
         "FORMAT OUT.atr [-f]",
         "a new image from a shipped template",
         "  FORMAT       dos2-sd, dos2-dd, dos25-ed, sparta-sd, sparta-dd or sparta-hd:\n"
         "               the template DOS2SD.ATR, DOS2DD.ATR, DOS25ED.ATR, SPARTASD.ATR,\n"
         "               SPARTADD.ATR or SPARTAHD.ATR of the TEMPLATE directory beside kvdisk\n"
         "  -f, --force  replace OUT.atr when it exists\n",
         {optForce},
         2,
         2,
         runNew},
        {"copy",
         "IMAGE OUT.atr [-f]",
         "the disk, sector by sector, as a new ATR image",
         "  -f, --force  replace OUT.atr when it exists\n",
         {optForce},
         2,
         2,
         runCopy},
        {"dcm",
         "IN.dcm OUT.atr [-f]",
         "a DCM archive as an ATR image",
         "  Runs UTILS/dcmtoatr beside kvdisk.\n"
         "  -f, --force  replace OUT.atr when it exists\n",
         {optForce},
         2,
         2,
         runDcm},
        convertCommand(),
        {"xfd",
         "IN.atr OUT.xfd [-f]",
         "an ATR image of 128-byte sectors as an XFD image",
         "  Runs sorvek beside kvdisk. An image of 256-byte sectors has no XFD form.\n"
         "  -f, --force  replace OUT.xfd when it exists\n",
         {optForce},
         2,
         2,
         runXfd},
        {"check",
         "IMAGE... [--strict] [--json]",
         "the file-system checker",
         "  One line per finding, warnings marked so; status 0 when no image has an\n"
         "  error (a fault that puts data at risk), else 1.\n"
         "  --strict    warnings count as errors\n"
         "  --json      one JSON object per image, one a line\n",
         {{0, "strict", false}, optJson},
         1,
         unlimitedOperands,
         runCheck},
        {"dump",
         "IMAGE SECTOR [COUNT]",
         "sectors in hex and ATASCII, as the sector window shows them",
         "  SECTOR       the first sector, decimal or 0x and hexadecimal digits\n"
         "  COUNT        how many sectors (1 when not given)\n",
         {},
         2,
         3,
         runDump},
    };
    return table;
}

const TCommand* findCommand(const std::string& name) {
    for (const TCommand& c : allCommands()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

std::string programHelp() {
    std::string text =
        "Usage: kvdisk COMMAND [OPTION]... OPERAND...\n"
        "Atari disk images (ATR, XFD) with Atari DOS 2.x or SpartaDOS, from the command line.\n"
        "\n"
        "Commands:\n";
    for (const TCommand& c : allCommands()) {
        std::string left = std::string("  ") + c.name;
        left.resize(10, ' ');
        text += left + c.summary + "\n";
    }
    text +=
        "  help    this text, or a command's: kvdisk help COMMAND\n"
        "\n"
        "Options of every command, before or after the operands (-- ends them):\n"
        "  -y, --yes   answer yes where a question would be asked\n"
        "  -h, --help  the command's help\n"
        "  --version   the version (alone)\n"
        "\n"
        "Exit status: 0 success, 1 a finding or a partial failure, 2 a usage error.\n";
    return text;
}

std::string commandHelp(const TCommand& c) {
    return std::string("Usage: kvdisk ") + c.name + " " + c.synopsis + "\n" + c.summary + ".\n\n" + c.details +
           "  -y, --yes    answer yes where a question would be asked\n"
           "  -h, --help   this text\n";
}

std::string versionText() {
    return std::string("kvdisk (Korvan) ") + KORVAN_VERSION + "\n";
}
