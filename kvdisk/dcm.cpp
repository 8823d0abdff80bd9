// kvdisk dcm: a DCM archive as an ATR image, made by UTILS/dcmtoatr beside kvdisk.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/privatedir.h"
#include "kvdisk/commands.h"
#include "kvdisk/imagetools.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

// Joined directly to _exePath with no separator added, so _exePath has to end in a slash.
const char* const dcmTool = "UTILS/dcmtoatr";

int runDcm(const TArgs& args) {
    const std::string& in = args.operands[0];
    const std::string& out = args.operands[1];
    // The subject is the output and not the archive, in line with the record below, whose "image"
    // is the output and whose "archive" is the input.
    setSubject(out);
    // Asked in a dry run as well, so an output that may not be written ends the command before the
    // tool is started.
    if (!mayWrite(out, args)) return exitFailed;
    const bool dryRun = args.has("dry-run");
    // A dry run converts into a directory of its own, which goes with what it holds.
    std::optional<TPrivateDir> scratch;
    if (dryRun) {
        // Constructed only for a dry run; a real run leaves the optional empty and makes no
        // directory. scratch is declared outside this block because the directory must last until
        // the size of the image in it has been read.
        scratch.emplace(".kvdisk-");
        if (!scratch->ok()) {
            tell("no temporary file can be made: %s", std::strerror(scratch->error()));
            return exitFailed;
        }
    }
    // made is the path the tool really writes, while messages and the record go on naming out.
    const std::string made = dryRun ? scratch->file("image.atr") : out;
    const std::string tool = _exePath + dcmTool;
    step("%s: %s into %s", in.c_str(), tool.c_str(), out.c_str());
    // The tool replaces out only with a whole image and says why it did not.
    int status = spawnAndWait(tool, {tool, "-q", in, made});
    // A negative status means the tool was not started, and errno holds the reason; it must be
    // used before another call can change it. A positive one comes from a tool that did run.
    if (status < 0) {
        tell("%s cannot be started: %s", tool.c_str(), std::strerror(errno));
        return exitFailed;
    }
    if (status != 0) {
        tell("%s: not converted (dcmtoatr ended with status %d)", in.c_str(), status);
        return exitFailed;
    }
    // Taken from the finished file, in a dry run the one in the scratch directory, so the figure
    // is that of a real conversion in both cases.
    const std::uint64_t size = fileSize(made);
    if (args.has("json")) {
        TJsonRecord r(jsonKeys());
        r.str("image", out).str("archive", in).num("size", size).boolean("dry_run", dryRun).print();
    } else if (dryRun) {
        std::printf("would write %s (%llu bytes from %s)\n", out.c_str(), static_cast<unsigned long long>(size),
                    in.c_str());
    }
    return exitOk;
}

}  // namespace

const TCommand& dcmCommand() {
    static const TCommand c{"dcm",
                            "IN.dcm OUT.atr [-f] [-n] [--json]",
                            "a DCM archive as an ATR image",
                            "  Runs UTILS/dcmtoatr beside kvdisk.\n"
                            "  -f, --force  replace OUT.atr when it exists\n"
                            "  -n, --dry-run\n"
                            "               convert into a temporary directory and say what would be\n"
                            "               written; write nothing beside OUT.atr\n"
                            "  --json       one JSON record of the image\n",
                            {optForce, optDryRun, optJson},
                            2,
                            2,
                            {TWordKind::pcFile, TWordKind::pcFile},
                            {"image", "archive", "size", "dry_run", "error"},
                            runDcm};
    return c;
}
