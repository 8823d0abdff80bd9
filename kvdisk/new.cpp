// kvdisk new: a new image of a blank format (disk/blankdisk.h): a copy of the
// template file of TEMPLATE/ when there is one, else, for a format that is not
// shipped, made now.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/exepath.h"
#include "disk/blankdisk.h"
#include "kvdisk/commands.h"
#include "kvdisk/imagetools.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

const char* const templateDir = "TEMPLATE";

int runNew(const TArgs& args) {
    const std::string& format = args.operands[0];
    const std::string& out = args.operands[1];
    setSubject(out);
    // An unknown format is answered with the list of known ones, before the output path or the
    // template directory is looked at.
    const TBlankFormat* chosen = findBlankFormat(format);
    if (chosen == nullptr) {
        std::string names;
        // The separator goes in front of each name but the first, giving "a, b, c" with none left
        // over.
        for (const TBlankFormat& f : blankFormats()) names += (names.empty() ? "" : ", ") + std::string(f.name);
        tell("new: no format %s (%s)", format.c_str(), names.c_str());
        return exitUsage;
    }
    // A template file of that name wins; a format that is not shipped is made.
    const std::string dir = dataDirectory() + templateDir;
    // templateDir is appended without a separator, so dataDirectory() has to bring its own slash
    // at the end. An empty result means that no template was found, and from then on an empty from
    // selects the made image.
    const std::string from = findInDirectory(dir, chosen->templateName);
    // Missing templates stop only the shipped formats. For mydos-hd, which is not shipped, from
    // stays empty and the image is generated below; a MYDOSHD.ATR in the directory would be copied
    // instead.
    if (from.empty() && chosen->shipped) {
        tell("no template %s in %s", chosen->templateName, dir.c_str());
        return exitFailed;
    }
    // Asked in a dry run too, so that it fails as the real command would when the output exists
    // and -f is not given.
    if (!mayWrite(out, args)) return exitFailed;
    // Known before anything is written, since the dry run and the JSON record report it as well.
    const std::uint64_t size = from.empty() ? blankImageSize(*chosen) : fileSize(from);
    const bool dryRun = args.has("dry-run");
    // The cast matches %llu, as uint64_t is unsigned long on some platforms.
    step("%s: %s, %s (%llu bytes)", out.c_str(), format.c_str(), from.empty() ? "made now" : from.c_str(),
         static_cast<unsigned long long>(size));
    if (!dryRun) {
        // The bytes go to a side file, and each return before commit() leaves the target as it
        // was. The object must therefore be filled completely before the commit below.
        TOutputFile file(out);
        if (!file.ok()) {
            tell("%s: %s", out.c_str(), std::strerror(file.error()));
            return exitFailed;
        }
        if (from.empty()) {
            // The generator hands over its bytes in pieces, and the lambda passes each to the
            // writer. The generator itself returns only a bool, so the reason for a failure is
            // read from the writer.
            if (!writeBlankImage(*chosen,
                                 [&](const uchar* data, std::size_t n) { return file.writer().write(data, n); })) {
                tell("%s: %s", out.c_str(), std::strerror(file.writer().error()));
                return exitFailed;
            }
        } else if (!copyFile(from, file)) {
            return exitFailed;
        }
        // A write that succeeded is not yet a file in place: the sync, the close and the rename
        // can still fail here.
        if (!file.commit()) {
            tell("%s: %s", out.c_str(), std::strerror(file.error()));
            return exitFailed;
        }
    }
    // JSON takes precedence: with -n as well, the record alone is printed, its dry_run true.
    // Without either option nothing is printed here.
    if (args.has("json")) {
        TJsonRecord r(jsonKeys());
        r.str("image", out).str("format", format).num("sectors", chosen->sectors).num("sector_size", chosen->bps);
        r.num("size", size).boolean("dry_run", dryRun);
        // The key is left out when the image was made rather than copied, which tells the two
        // apart.
        if (!from.empty()) r.str("template", from);
        r.print();
    } else if (dryRun) {
        std::printf("would write %s (%s: %u sectors of %u bytes, %llu bytes)\n", out.c_str(), format.c_str(),
                    chosen->sectors, chosen->bps, static_cast<unsigned long long>(size));
    }
    return exitOk;
}

}  // namespace

// Least and most operands are both 2, so runNew can read operands[0] and operands[1] without a
// check.
const TCommand& newCommand() {
    static const TCommand c{"new",
                            "FORMAT OUT.atr [-f] [-n] [--json]",
                            "a new, empty image of a format",
                            "  FORMAT       dos2-sd, dos2-dd, dos25-ed, mydos-sd, mydos-dd, mydos-hd,\n"
                            "               sparta-sd, sparta-dd, sparta-hd, sdx-720 or sdx-512: the\n"
                            "               template DOS2SD.ATR, DOS2DD.ATR, DOS25ED.ATR, MYDOSSD.ATR,\n"
                            "               MYDOSDD.ATR, SPARTASD.ATR, SPARTADD.ATR or SDX720.ATR (SpartaDOS\n"
                            "               X, 720 sectors of 512 bytes) of the TEMPLATE directory;\n"
                            "               mydos-hd and sparta-hd (65535 sectors of 256 bytes) and sdx-512\n"
                            "               (SpartaDOS X, 65535 sectors of 512 bytes, 32 MB) are made when\n"
                            "               asked for, unless TEMPLATE holds MYDOSHD.ATR, SPARTAHD.ATR or\n"
                            "               SDX512.ATR\n"
                            "  -f, --force  replace OUT.atr when it exists\n"
                            "  -n, --dry-run\n"
                            "               say what would be written, and write nothing\n"
                            "  --json       one JSON record of the image\n",
                            {optForce, optDryRun, optJson},
                            2,
                            2,
                            {TWordKind::format, TWordKind::pcFile},
                            {"image", "format", "sectors", "sector_size", "size", "template", "dry_run", "error"},
                            runNew};
    return c;
}
