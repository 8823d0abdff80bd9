// kvdisk info: the image's type, geometry, DOS, free sectors and volume name, and
// how many sectors of an ATX or PRO image have each status.
#include <cstdio>
#include <string>
#include <utility>

#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"

namespace {

// How many sectors have each status, every count named.
std::string jsonStatus(const TSectorStatusCounts& c) {
    // Each key stands beside its own count, so a count cannot slip under another name when the
    // list changes. The order here is the order in the JSON object.
    const std::pair<const char*, unsigned> counts[] = {
        {"missing", c.missing},       {"crc_error", c.crcError}, {"deleted", c.deleted},
        {"weak", c.weak},             {"long", c.longSector},    {"drive_error", c.driveError},
        {"duplicated", c.duplicated}, {"unreadable", c.unreadable},
    };
    // Stays empty until the first pair is added, which is how the loop picks the opening brace
    // over a comma.
    std::string out;
    for (const auto& [key, n] : counts) {
        out += std::string(out.empty() ? "{" : ",") + "\"" + key + "\":" + std::to_string(n);
    }
    return out + "}";
}

// Opens the image, collects what both forms of output need, then prints either one JSON record or
// the lines. An image that does not open ends the command before either form is begun.
int runInfo(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const unsigned sectors = disk->GetMaxSector();
    const unsigned held = disk->HeldSectors();
    // A SpartaDOS volume's parameters come with its first listing.
    disk->ReadDir(0, 0);
    // Taken after ReadDir, so that the volume name and the found text below rest on what that
    // listing brought in.
    const TVolume& volume = disk->Volume();
    const bool named = volume.Has(vfVolumeName);
    const std::string label = fieldText(volume.Label().c_str());
    const std::string found = volume.Found();
    const char* type = disk->GetImageKind();
    // Compares the held sectors with those of the medium, while the number printed as the sector
    // count is GetMaxSector. With 720 for both of those and 700 held, the text line reads 720 (the
    // image holds 700).
    const bool cut = held < disk->MediumSectors();
    const TSectorStatusCounts status = disk->CountSectorStatus();
    if (args.has("json")) {
        // Every key starts as null, so the values set under a condition below need no other
        // branch: an image without a volume name simply keeps null there.
        TJsonRecord r(jsonKeys());
        r.str("image", image).str("type", type).num("sectors", sectors);
        if (cut) r.num("held_sectors", held);
        r.num("sector_size", disk->GetBPS()).str("dos", dosName(*disk)).num("free_sectors", disk->GetFree());
        r.boolean("read_only", disk->IsReadOnly() != 0);
        if (named) r.str("volume", label);
        if (!found.empty()) r.str("found", found);
        // Written for an image that keeps sector status even when every count is 0, whereas the
        // text form shows its status line only when there is something to count.
        if (disk->KeepsSectorStatus()) r.raw("sector_status", jsonStatus(status));
        r.print();
        return exitOk;
    }
    std::printf("Image:        %s\n", image.c_str());
    std::printf("Type:         %s\n", type);
    if (cut) {
        std::printf("Sectors:      %u (the image holds %u)\n", sectors, held);
    } else {
        std::printf("Sectors:      %u\n", sectors);
    }
    std::printf("Sector size:  %u\n", static_cast<unsigned>(disk->GetBPS()));
    // The found text, when there is one, takes the place of the volume's DOS name here; the JSON
    // record gives it a key of its own beside dos.
    std::printf("DOS:          %s\n", found.empty() ? volume.Name() : found.c_str());
    std::printf("Free sectors: %u\n", static_cast<unsigned>(disk->GetFree()));
    std::printf("Volume:       %s\n", named ? label.c_str() : "(none)");
    if (disk->IsReadOnly()) std::printf("Read-only:    yes\n");
    if (status.Any()) std::printf("Sector status: %s\n", sectorStatusSummary(status).c_str());
    return exitOk;
}

}  // namespace

// The two 1s require exactly one operand, which lets runInfo read operands[0] unchecked. The key
// list fixes the order of the JSON fields whatever the order of the calls: volume is printed
// before read_only although it is set after it.
const TCommand& infoCommand() {
    static const TCommand c{"info",
                            "IMAGE [--json]",
                            "image type, geometry, DOS, free sectors, volume name",
                            "  --json       one JSON record instead of the lines\n",
                            {optJson},
                            1,
                            1,
                            {TWordKind::pcFile},
                            {"image", "type", "sectors", "held_sectors", "sector_size", "dos", "free_sectors", "volume",
                             "read_only", "found", "sector_status", "error"},
                            runInfo};
    return c;
}
