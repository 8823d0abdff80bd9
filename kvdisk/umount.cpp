// kvdisk umount: the end of a mount of kvdisk mount, as fusermount3 -u ends it
// (or, where fusermount3 is not installed, the system's unmount, for root).
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/launch.h"
#include "kvdisk/commands.h"
#include "kvdisk/messages.h"

namespace {

const char* const unmountProgram = "fusermount3";

// The program on the PATH, or "" when there is none.
std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        std::size_t colon = dirs.find(':', at);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string candidate = (colon > at ? dirs.substr(at, colon - at) : ".") + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return "";
}

int runUmount(const TArgs& args) {
    const std::string& dir = args.operands[0];
    const std::string program = onPath(unmountProgram);
    if (!program.empty()) {
        const int status = spawnAndWait(program, {unmountProgram, "-u", dir});
        return status == 0 ? exitOk : exitFailed;  // fusermount3 has said why
    }
    if (::umount2(dir.c_str(), 0) != 0) {
        tell("%s cannot be unmounted: %s (and %s is not installed)", dir.c_str(), std::strerror(errno),
             unmountProgram);
        return exitFailed;
    }
    return exitOk;
}

}  // namespace

const TCommand& umountCommand() {
    static const TCommand c{"umount",
                            "DIR",
                            "end a mount of kvdisk mount",
                            "  DIR          the directory that kvdisk mount put an image on; as\n"
                            "               fusermount3 -u DIR does\n",
                            {},
                            1,
                            1,
                            {TWordKind::pcDir},
                            {},
                            runUmount};
    return c;
}
