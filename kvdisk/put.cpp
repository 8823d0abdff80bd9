// kvdisk put: copying PC files onto the disk through the disk layer's copy-in
// (TCopyInCommand), which asks before replacing a file and refuses one that does
// not fit before it writes. The files are one command: their writes reach the
// image together when the last is copied, or none of them; a file that cannot
// be copied is passed over whole, and the others go on. Standard input ("-")
// and PC text (--text) reach it as a temporary file of the bytes to store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert/tempfile.h"
#include "disk/pcfiles.h"
#include "disk/pctree.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/fdio.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"
#include "tools/common/ataritext.h"

namespace {

const char* const standardInput = "-";
const char* const inputPrefix = "~kvd";

// A PC file to copy and the PC name its Atari name is made from; or, with
// -r, a PC directory copied whole.
struct TSource {
    std::string path;  // "-" for standard input
    std::string name;
    bool tree = false;
};

std::string baseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The files that one FILE operand stands for: itself, or the files of the
// directory it names (with recursive, the directory itself). Special files (a
// FIFO would block the copy) are refused.
bool sourcesOf(const std::string& operand, bool recursive, std::vector<TSource>& out) {
    if (operand == standardInput) {
        out.push_back({operand, ""});
        return true;
    }
    struct stat st;
    if (stat(operand.c_str(), &st) != 0) {
        tell("%s: no such file", operand.c_str());
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        out.push_back({operand, baseName(operand)});
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        tell("%s: neither a regular file nor a directory", operand.c_str());
        return false;
    }
    if (recursive) {
        out.push_back({operand, baseName(operand), true});
        return true;
    }
    std::string dir = operand.back() == '/' ? operand : operand + "/";
    TPcFiles found = searchPcFiles((dir + "*").c_str());
    for (const std::string& name : found.names) out.push_back({found.prefix + name, name});
    return true;
}

// The bytes of the source, as PC text made Atari text when text; false once told.
bool sourceBytes(const TSource& s, bool text, std::string& bytes) {
    const bool input = s.path == standardInput;
    const int fd = input ? STDIN_FILENO : open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !readRest(fd, bytes)) {
        tell("%s: %s", input ? "standard input" : s.path.c_str(), std::strerror(errno));
        if (fd >= 0 && !input) close(fd);
        return false;
    }
    if (!input) close(fd);
    if (text) bytes = tools::atariText(bytes);
    return true;
}

struct TPut {
    std::string image;
    bool text = false;
    bool json = false;
};

// Copies one source in; 1 when it was stored whole.
int putOne(TDiskSession& session, TCopyInCommand& copyIn, const TPut& p, const TDirPlace& place, const TSource& s,
           const std::string& pcName) {
    std::string copyFrom = s.path;
    std::uint64_t size = 0;
    // Made only for bytes that no PC file holds as they are to be stored.
    std::optional<TTempFile> staged;
    if (s.path == standardInput || p.text) {
        std::string bytes;
        if (!sourceBytes(s, p.text, bytes)) return 0;
        staged.emplace(inputPrefix);
        if (!staged->ok() || !writeAll(staged->fd(), bytes)) {
            tell("no temporary file can be made: %s", std::strerror(staged->ok() ? errno : staged->error()));
            return 0;
        }
        copyFrom = staged->path();
        size = bytes.size();
    } else {
        struct stat st;
        size = stat(s.path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    const std::string shown = s.path == standardInput ? "standard input" : s.path;
    const std::string atari = atariNameOf(pcName.c_str()).compact();
    const std::string path = place.path.empty() ? atari : place.path + "/" + atari;
    step("%s: %s as %s (%llu bytes)", p.image.c_str(), shown.c_str(), path.c_str(), static_cast<unsigned long long>(size));
    const int ok = copyIn.Copy(copyFrom.c_str(), pcName.c_str());
    const std::vector<TSectorRun> written = session.takeWritten();
    if (!ok) return 0;
    step("%s: %s sectors %s", p.image.c_str(), session.dryRun() ? "would write" : "wrote", runsText(written).c_str());
    if (p.json) {
        TJsonRecord r(jsonKeys());
        r.str("image", p.image).str("path", path).str("source", shown).num("size", size);
        r.raw("sectors", jsonRuns(written)).boolean("dry_run", session.dryRun()).print();
    } else if (session.dryRun()) {
        std::printf("would put %s as %s (%llu bytes; sectors %s)\n", shown.c_str(), path.c_str(),
                    static_cast<unsigned long long>(size), runsText(written).c_str());
    }
    return 1;
}

// Copies one PC directory in whole, as a new directory; 1 when it was.
int putTree(TDiskSession& session, const TPut& p, const TDirPlace& place, const TSource& s) {
    TAtariDisk& disk = *session.disk();
    const std::string atari = atariNameOf(s.name.c_str()).compact();
    const std::string path = place.path.empty() ? atari : place.path + "/" + atari;
    step("%s: the directory %s as %s", p.image.c_str(), s.path.c_str(), path.c_str());
    const int ok = disk.CopyInTree(s.path.c_str());
    const std::vector<TSectorRun> written = session.takeWritten();
    if (!ok) return 0;
    step("%s: %s sectors %s", p.image.c_str(), session.dryRun() ? "would write" : "wrote", runsText(written).c_str());
    TPcTree tree;
    const std::uint64_t size = readPcTree(s.path, "", tree).empty() ? tree.bytes() : 0;
    if (p.json) {
        TJsonRecord r(jsonKeys());
        r.str("image", p.image).str("path", path).str("source", s.path).num("size", size);
        r.raw("sectors", jsonRuns(written)).boolean("dry_run", session.dryRun()).print();
    } else if (session.dryRun()) {
        std::printf("would put the directory %s as %s (%llu bytes; sectors %s)\n", s.path.c_str(), path.c_str(),
                    static_cast<unsigned long long>(size), runsText(written).c_str());
    }
    return 1;
}

int runPut(const TArgs& args) {
    TPut p;
    p.image = args.operands[0];
    p.text = args.has("text");
    p.json = args.has("json");
    const bool named = args.has("as");
    const bool recursive = args.has("recursive");
    if (named && args.operands.size() != 2) {
        tell("put: --as names one file, not several");
        return exitUsage;
    }
    std::vector<TSource> sources;
    int status = exitOk;
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        if (!sourcesOf(args.operands[i], recursive, sources)) status = exitFailed;
    }
    bool fromInput = false;
    bool trees = false;
    bool files = false;
    for (const TSource& s : sources) {
        fromInput = fromInput || s.path == standardInput;
        trees = trees || s.tree;
        files = files || !s.tree;
    }
    if (named && trees) {
        tell("put: --as names one file, not a directory");
        return exitUsage;
    }
    if (trees && p.text) {
        tell("put: --text takes files, not directories (-r)");
        return exitUsage;
    }
    if (named && sources.size() > 1) {
        tell("put: --as names one file, not a directory's files");
        return exitUsage;
    }
    if (fromInput && !named) {
        tell("put: - (standard input) needs --as NAME");
        return exitUsage;
    }
    TDiskSession session(p.image, args.has("dry-run"));
    if (session.disk() == nullptr) return exitFailed;
    TDirPlace place;
    if (!enterDirectory(*session.disk(), p.image, args.value("dir"), 0, place)) return exitFailed;
    // Each tree is a command of its own; then the files are one, with one
    // listing: the copy-in knows the files it copies.
    for (const TSource& s : sources) {
        if (s.tree && !putTree(session, p, place, s)) status = exitFailed;
    }
    if (!files) return status;
    if (trees && !relist(*session.disk(), place, 0)) {
        tell("%s: the directory cannot be read again", p.image.c_str());
        return exitFailed;
    }
    TCopyInCommand copyIn(*session.disk());
    if (!copyIn.Ready()) return exitFailed;
    for (const TSource& s : sources) {
        if (!s.tree && !putOne(session, copyIn, p, place, s, named ? args.value("as") : s.name)) status = exitFailed;
    }
    if (!copyIn.Finish()) status = exitFailed;
    return status;
}

}  // namespace

const TCommand& putCommand() {
    static const TCommand c{"put",
                            "IMAGE FILE... [--as NAME] [-d DIR] [-r] [-f] [--text] [-n] [--json]",
                            "copy PC files onto the disk",
                            "  FILE         a PC file, or a directory whose files (not its subdirectories)\n"
                            "               are copied; each takes an Atari name made from its own name;\n"
                            "               - is standard input, which needs --as\n"
                            "  --as NAME    the Atari name of the one FILE\n"
                            "  -d, --dir DIR\n"
                            "               copy into the directory DIR of the disk, not the main one\n"
                            "  -r, --recursive\n"
                            "               a FILE that is a directory is copied whole, with its\n"
                            "               subdirectories, as a new directory of its Atari name\n"
                            "               (SpartaDOS, MyDOS); nothing of it is written when a name\n"
                            "               is there already, two PC names give one Atari name or the\n"
                            "               disk has no room for all of it\n"
                            "  -f, --force  replace files of the same names on the disk\n"
                            "  --text       as Atari text: a line feed (or CR LF) becomes the Atari end of\n"
                            "               line (9Bh), a tab the Atari tab (7Fh)\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per file copied\n",
                            {{0, "as", true}, {'d', "dir", true, TWordKind::diskDir}, {'r', "recursive", false}, optForce, optText, optDryRun,
                             optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::pcFile},
                            {"image", "path", "source", "size", "sectors", "dry_run", "error"},
                            runPut};
    return c;
}
