// kvdisk new, copy, dcm and xfd: new image files. Each leaves an existing output
// as it was unless -f (or -y) allows replacing it, and a failure leaves no output.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/privatedir.h"
#include "convert/tempfile.h"
#include "disk/atrwrite.h"
#include "disk/blankdisk.h"
#include "disk/imagelayout.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

const char* const templateDir = "TEMPLATE";
const char* const dcmTool = "UTILS/dcmtoatr";
const char* const xfdTool = "sorvek";

// The file of dir whose name is name in any letter case; "" when there is none.
std::string findInDirectory(const std::string& dir, const char* name) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name) == 0 && (found.empty() || std::strcmp(e->d_name, name) == 0)) {
                found = dir + "/" + e->d_name;
            }
        }
        closedir(d);
    }
    return found;
}

// Copies the file at from into out; 1 when it was read and written whole.
int copyFile(const std::string& from, TOutputFile& out) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        tell("%s: %s", from.c_str(), std::strerror(errno));
        return 0;
    }
    unsigned char buf[1 << 16];
    std::size_t n;
    bool written = true;
    while (written && (n = std::fread(buf, 1, sizeof buf, in)) > 0) written = out.writer().write(buf, n);
    bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        tell("%s: cannot be read", from.c_str());
        return 0;
    }
    if (!written) {
        tell("%s: %s", out.writer().path().c_str(), std::strerror(out.writer().error()));
        return 0;
    }
    return 1;
}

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

std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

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

}  // namespace

int runNew(const TArgs& args) {
    const std::string& format = args.operands[0];
    const std::string& out = args.operands[1];
    const TBlankFormat* chosen = findBlankFormat(format);
    if (chosen == nullptr) {
        std::string names;
        for (const TBlankFormat& f : blankFormats()) names += (names.empty() ? "" : ", ") + std::string(f.name);
        tell("new: no format %s (%s)", format.c_str(), names.c_str());
        return exitUsage;
    }
    // A template file of that name wins; a format that is not shipped is made.
    const std::string dir = dataDirectory() + templateDir;
    const std::string from = findInDirectory(dir, chosen->templateName);
    if (from.empty() && chosen->shipped) {
        tell("no template %s in %s", chosen->templateName, dir.c_str());
        return exitFailed;
    }
    if (!mayWrite(out, args)) return exitFailed;
    TOutputFile file(out);
    if (!file.ok()) {
        tell("%s: %s", out.c_str(), std::strerror(file.error()));
        return exitFailed;
    }
    if (from.empty()) {
        if (!writeBlankImage(*chosen, [&](const uchar* data, std::size_t n) { return file.writer().write(data, n); })) {
            tell("%s: %s", out.c_str(), std::strerror(file.writer().error()));
            return exitFailed;
        }
    } else if (!copyFile(from, file)) {
        return exitFailed;
    }
    if (!file.commit()) {
        tell("%s: %s", out.c_str(), std::strerror(file.error()));
        return exitFailed;
    }
    return exitOk;
}

int runCopy(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& out = args.operands[1];
    if (!mayWrite(out, args)) return exitFailed;
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    TAtrWrite r = WriteAtrImage(*disk, out);
    switch (r.end) {
        case AtrWriteEnd::done: return exitOk;
        case AtrWriteEnd::readFailed:
            tell("%s: sector %u cannot be read; %s is not written", image.c_str(), static_cast<unsigned>(r.sector),
                 out.c_str());
            break;
        case AtrWriteEnd::cannotCreate:
        case AtrWriteEnd::writeFailed: tell("%s: %s", out.c_str(), std::strerror(r.error)); break;
    }
    return exitFailed;
}

int runDcm(const TArgs& args) {
    const std::string& in = args.operands[0];
    const std::string& out = args.operands[1];
    if (!mayWrite(out, args)) return exitFailed;
    const std::string tool = _exePath + dcmTool;
    // The tool replaces out only with a whole image and says why it did not.
    int status = spawnAndWait(tool, {tool, "-q", in, out});
    if (status < 0) {
        tell("%s cannot be started: %s", tool.c_str(), std::strerror(errno));
        return exitFailed;
    }
    if (status != 0) {
        tell("%s: not converted (dcmtoatr ended with status %d)", in.c_str(), status);
        return exitFailed;
    }
    return exitOk;
}

int runXfd(const TArgs& args) {
    const std::string& in = args.operands[0];
    const std::string& out = args.operands[1];
    if (!xfdableSectors(in) || !mayWrite(out, args)) return exitFailed;
    const std::string tool = _exePath + xfdTool;
    // The tool writes only a file that does not exist yet, and may stop half way:
    // it writes into a private directory, and the whole result is moved into place.
    TPrivateDir scratch = TPrivateDir::in(directoryOf(out), ".kvdisk-");
    if (!scratch.ok()) {
        tell("%s: no file can be made beside it: %s", out.c_str(), std::strerror(scratch.error()));
        return exitFailed;
    }
    const std::string made = scratch.file("image.xfd");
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
        std::string said = console.ok() ? lastLine(readAll(console.fd())) : "";
        tell("%s: not converted (sorvek: %s)", in.c_str(), replaced(said, made, out).c_str());
        return exitFailed;
    }
    if (rename(made.c_str(), out.c_str()) != 0) {
        tell("%s: %s", out.c_str(), std::strerror(errno));
        return exitFailed;
    }
    return exitOk;
}
