// A child program under the screen: the half of launch.h that needs the framework,
// apart from spawnAndWait so that programs without a screen can start children too.
#include "convert/launch.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "views/outputbox.h"

namespace {

// The terminal's interrupt key sends its signal while the object lives, so that a
// child that does not end can be stopped (the screen keeps it off otherwise, and
// Korvan itself ignores the signal meanwhile).
class InterruptKeyOn {
public:
    InterruptKeyOn() {
        if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios t = saved;
            t.c_lflag |= ISIG;
            changed = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
        }
    }
    ~InterruptKeyOn() {
        if (changed) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        }
    }
    InterruptKeyOn(const InterruptKeyOn&) = delete;
    InterruptKeyOn& operator=(const InterruptKeyOn&) = delete;

private:
    termios saved{};
    bool changed = false;
};

}  // namespace

int runChildProgram(const std::string& path, const std::vector<std::string>& args) {
    std::string output;
    int status;
    {
        InterruptKeyOn interrupt;
        status = spawnCollecting(path, args, output);
    }
    const int savedErrno = errno;
    if (status > 0) {
        showProgramOutput(path, status, output);
    }
    errno = savedErrno;
    return status;
}
