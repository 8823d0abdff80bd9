// Korvan: a full-screen utility for the disks of 8-bit Atari computers.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/fileops.h"
#include "korvan_version.h"
#include "views/tools.h"

namespace {

constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

const char helpText[] =
    "Usage: korvan [--] [IMAGE]\n"
    "       korvan --help | --version\n"
    "A full-screen utility for the disks of 8-bit Atari computers: opens the ATR or\n"
    "XFD disk image IMAGE, or shows the about box when none is named.\n"
    "\n"
    "  -h, --help  show this help and end\n"
    "  --version   show the version and end\n"
    "  --          end of the options: the next argument is the image, even when it\n"
    "              begins with '-'\n"
    "\n"
    "Settings: KORVAN.INI beside the program; an installed copy keeps them in\n"
    "$XDG_CONFIG_HOME/korvan/KORVAN.INI (~/.config/korvan/ by default), made from\n"
    "the shipped file at the first save.\n";

enum class Start { run, help, version, badOption };

// The first argument may be an option; everything else is the image and what
// follows it (further arguments are ignored). args gets the vector the
// application sees: the program, then the image, "--" taken out.
Start readArguments(int argc, char** argv, std::vector<char*>& args) {
    args.assign(argv, argv + argc);
    if (argc < 2) {
        return Start::run;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        return Start::help;
    }
    if (std::strcmp(first, "--version") == 0) {
        return Start::version;
    }
    if (std::strcmp(first, "--") == 0) {
        args.erase(args.begin() + 1);
        return Start::run;
    }
    // "-" alone is a name like any other.
    return first[0] == '-' && first[1] != '\0' ? Start::badOption : Start::run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    switch (readArguments(argc, argv, args)) {
        // An answer that cannot be written is a failure, not a success told to nobody.
        case Start::help: std::fputs(helpText, stdout); return std::fflush(stdout) == 0 ? exitDone : exitFailed;
        case Start::version:
            std::printf("korvan %s\n", KORVAN_VERSION);
            return std::fflush(stdout) == 0 ? exitDone : exitFailed;
        case Start::badOption:
            std::fprintf(stderr, "korvan: unknown option '%s'\nTry 'korvan --help'.\n", argv[1]);
            return exitUsage;
        case Start::run: break;
    }
    args.push_back(nullptr);
    failWritesPastTheSizeLimit();
    findProgramDirectories(argc > 0 ? argv[0] : nullptr);
    chooseSettingsFile(_exePath);
    installMessageBoxes();
    {
        TKvApp app(static_cast<int>(args.size()) - 1, args.data());
        app.run();
    }
    // The program's own directory is current again when it ends.
    if (chdir(_exePath.c_str()) != 0) {
        // Nothing depends on it any more; the shell keeps its own directory anyway.
    }
    return exitDone;
}
