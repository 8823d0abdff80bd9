// A child program given the screen: the half of launch.h that needs the framework,
// apart from spawnAndWait so that programs without a screen can start children too.
#include "convert/launch.h"

#include <cerrno>

#include "tv/program.h"
#include "tv/screen.h"

int runChildProgram(const std::string& path, const std::vector<std::string>& args) {
    auto* app = dynamic_cast<TApplication*>(TProgram::application);
    if (app != nullptr) {
        app->suspend();
    } else {
        TScreen::suspend();
    }
    int status = spawnAndWait(path, args);
    int savedErrno = errno;
    if (app != nullptr) {
        app->resume();
    } else {
        TScreen::resume();
    }
    errno = savedErrno;
    return status;
}
