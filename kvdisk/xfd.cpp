// kvdisk xfd: an ATR image of 128-byte sectors as an XFD image, made by sorvek
// beside kvdisk. The tool writes only a file that does not exist yet, and may stop
// half way: it writes into a private directory, and the whole result is moved
// into place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/privatedir.h"
#include "convert/tempfile.h"
#include "disk/imagelayout.h"
#include "kvdisk/commands.h"
#include "kvdisk/fdio.h"
#include "kvdisk/imagetools.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

const char* const xfdTool = "sorvek";

// The directory that holds target (a private directory beside it can be renamed from).
std::string directoryOf(const std::string& target) {
    std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
}

// Standard output goes to fd for the object's life (a child started meanwhile
// writes there).
class StdoutTo {
public:
    explicit StdoutTo(int fd) {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (fd >= 0) dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    StdoutTo(const StdoutTo&) = delete;
    StdoutTo& operator=(const StdoutTo&) = delete;

private:
    int saved;
};

// The last line of a tool's console text, its lines ended by "\n" or "\r".
std::string lastLine(const std::string& text) {
    std::string line, last;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) last = line;
            line.clear();
        } else {
            line += c;
        }
    }
    return line.empty() ? last : line;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; !from.empty() && (at = s.find(from, at)) != std::string::npos; at += to.size()) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// 128 when path is an ATR image of 128-byte sectors; else 0 once told why not.
unsigned xfdableSectors(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        tell("%s: %s", path.c_str(), std::strerror(errno));
        return 0;
    }
    uchar header[atrHeaderLen];
    ssize_t n = read(fd, header, sizeof header);
    close(fd);
    unsigned size = n == static_cast<ssize_t>(sizeof header) ? atrSectorSize(header) : 0;
    if (size == 0) {
        tell("%s: not an ATR image", path.c_str());
        return 0;
    }
    if (size != shortSectorLen) {
        tell("%s: its sectors have %u bytes; an XFD image holds sectors of %u bytes only", path.c_str(), size,
             shortSectorLen);
        return 0;
    }
    return size;
}

int runXfd(const TArgs& args) {
    const std::string& in = args.operands[0];
    const std::string& out = args.operands[1];
    if (!xfdableSectors(in) || !mayWrite(out, args)) return exitFailed;
    const std::string tool = _exePath + xfdTool;
    const bool dryRun = args.has("dry-run");
    // A dry run leaves nothing beside out: its private directory is a temporary one.
    TPrivateDir scratch = dryRun ? TPrivateDir(".kvdisk-") : TPrivateDir::in(directoryOf(out), ".kvdisk-");
    if (!scratch.ok()) {
        tell("%s: no file can be made beside it: %s", out.c_str(), std::strerror(scratch.error()));
        return exitFailed;
    }
    const std::string made = scratch.file("image.xfd");
    step("%s: %s into %s", in.c_str(), tool.c_str(), out.c_str());
    // Its console text (a banner, a counter, one line when it fails) is kept aside.
    TTempFile console("~kvx");
    int status;
    {
        int nowhere = console.ok() ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
        StdoutTo redirect(console.ok() ? console.fd() : nowhere);
        status = spawnAndWait(tool, {tool, in, made});
        if (nowhere >= 0) close(nowhere);
    }
    if (status < 0) {
        tell("%s cannot be started: %s", tool.c_str(), std::strerror(errno));
        return exitFailed;
    }
    if (status != 0) {
        std::string text;
        std::string said = console.ok() && readBack(console.fd(), text) ? lastLine(text) : "";
        tell("%s: not converted (sorvek: %s)", in.c_str(), replaced(said, made, out).c_str());
        return exitFailed;
    }
    const std::uint64_t size = fileSize(made);
    if (!dryRun && rename(made.c_str(), out.c_str()) != 0) {
        tell("%s: %s", out.c_str(), std::strerror(errno));
        return exitFailed;
    }
    if (args.has("json")) {
        TJsonRecord r(jsonKeys());
        r.str("image", in).str("output", out).num("size", size).boolean("dry_run", dryRun).print();
    } else if (dryRun) {
        std::printf("would write %s (%llu bytes)\n", out.c_str(), static_cast<unsigned long long>(size));
    }
    return exitOk;
}

}  // namespace

const TCommand& xfdCommand() {
    static const TCommand c{"xfd",
                            "IN.atr OUT.xfd [-f] [-n] [--json]",
                            "an ATR image of 128-byte sectors as an XFD image",
                            "  Runs sorvek beside kvdisk. An image of 256-byte sectors has no XFD form.\n"
                            "  -f, --force  replace OUT.xfd when it exists\n"
                            "  -n, --dry-run\n"
                            "               convert into a temporary directory and say what would be\n"
                            "               written; write nothing beside OUT.xfd\n"
                            "  --json       one JSON record of the image\n",
                            {optForce, optDryRun, optJson},
                            2,
                            2,
                            {TWordKind::pcFile, TWordKind::pcFile},
                            {"image", "output", "size", "dry_run", "error"},
                            runXfd};
    return c;
}
