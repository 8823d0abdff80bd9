// Korvan: a full-screen utility for the disks of 8-bit Atari computers.
#include <unistd.h>

#include "app/kvapp.h"
#include "app/paths.h"
#include "views/tools.h"

int main(int argc, char** argv) {
    _exePath = programDirectory(argc > 0 ? argv[0] : nullptr);
    chooseSettingsFile(_exePath);
    installMessageBoxes();
    {
        TKvApp app(argc, argv);
        app.run();
    }
    // The program's own directory is current again when it ends.
    if (chdir(_exePath.c_str()) != 0) {
        // Nothing depends on it any more; the shell keeps its own directory anyway.
    }
    return 0;
}
