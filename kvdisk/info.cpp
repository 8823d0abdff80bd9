// kvdisk info and kvdisk ls.
#include <cstdio>
#include <string>

#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"
#include "views/rowtext.h"

namespace {

// The date or time of an entry as the directory window shows it, or null on
// a volume whose entries carry none.
std::string jsonStamp(const TAtariDisk& disk, const uchar* b, char sep) {
    if (!disk.Volume().Has(vfDates)) return "null";
    char text[16];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", b[0], sep, b[1], sep, b[2]);
    return jsonString(text);
}

std::string jsonBool(bool b) {
    return b ? "true" : "false";
}

// How many sectors have each status, every count named.
std::string jsonStatus(const TSectorStatusCounts& c) {
    const std::pair<const char*, unsigned> counts[] = {
        {"missing", c.missing},        {"crc_error", c.crcError},       {"deleted", c.deleted},
        {"weak", c.weak},              {"long", c.longSector},          {"drive_error", c.driveError},
        {"duplicated", c.duplicated},  {"unreadable", c.unreadable},
    };
    std::string out;
    for (const auto& [key, n] : counts) out += std::string(out.empty() ? "{" : ",") + "\"" + key + "\":" + std::to_string(n);
    return out + "}";
}

void printJsonEntry(const TAtariDisk& disk, const TDirPlace& place, const TFile& f) {
    const auto state = static_cast<unsigned char>(f.State);
    const bool bytes = disk.Volume().Has(vfByteLengths);
    // A title line that a disk menu wrote is named so; it holds no file.
    const char* title = disk.Volume().IsTitle(f) ? ",\"title\":true" : "";
    std::printf(
        "{\"path\":%s,\"dir\":%s,\"slot\":%u,\"name\":%s,\"ext\":%s,\"state\":%u,\"in_use\":%s,\"deleted\":%s,"
        "\"locked\":%s,\"subdir\":%s,\"start\":%u,\"length\":%lu,\"length_unit\":%s,\"date\":%s,\"time\":%s%s}\n",
        jsonString(entryPath(place, f)).c_str(), jsonString(place.path).c_str(), static_cast<unsigned>(f.Num),
        jsonString(fieldText(f.Name)).c_str(), jsonString(fieldText(f.Extn)).c_str(), state,
        jsonBool(state & fsInUse).c_str(), jsonBool(state & fsDeleted).c_str(), jsonBool(state & fsLocked).c_str(),
        jsonBool(state & fsSubDir).c_str(), static_cast<unsigned>(f.Start), static_cast<unsigned long>(f.Length),
        bytes ? "\"bytes\"" : "\"sectors\"", jsonStamp(disk, f.Date, '-').c_str(),
        jsonStamp(disk, f.Time, ':').c_str(), title);
}

// The rows as the directory window shows them, one column in from its header:
// up to the length's divider, or whole with the dates and times.
void printListing(const TAtariDisk& disk, bool withDates) {
    std::string header = dirHeaderText;
    if (!withDates) header.resize(dirHeaderShortLen);
    std::printf("%s\n", screenText(header).c_str());
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        std::string row = dirRowText(*listing->at(i));
        if (!withDates && row.size() > dirRowShortLen) row.resize(dirRowShortLen);
        std::printf(" %s\n", screenText(row).c_str());
    }
    std::printf("  %u FREE SECTORS\n", static_cast<unsigned>(disk.GetFree()));
}

}  // namespace

int runInfo(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const unsigned sectors = disk->GetMaxSector();
    const unsigned held = disk->HeldSectors();
    // A SpartaDOS volume's parameters come with its first listing.
    disk->ReadDir(0, 0);
    const TVolume& volume = disk->Volume();
    const bool named = volume.Has(vfVolumeName);
    const std::string label = fieldText(volume.Label().c_str());
    const std::string found = volume.Found();
    const char* type = disk->GetImageKind();
    const bool cut = held < disk->MediumSectors();
    const TSectorStatusCounts status = disk->CountSectorStatus();
    if (args.has("json")) {
        std::string extra;
        if (cut) extra += ",\"held_sectors\":" + std::to_string(held);
        if (!found.empty()) extra += ",\"found\":" + jsonString(found);
        if (disk->KeepsSectorStatus()) extra += ",\"sector_status\":" + jsonStatus(status);
        std::printf(
            "{\"image\":%s,\"type\":\"%s\",\"sectors\":%u,\"sector_size\":%u,\"dos\":%s,\"free_sectors\":%u,"
            "\"volume\":%s,\"read_only\":%s%s}\n",
            jsonString(image).c_str(), type, sectors, static_cast<unsigned>(disk->GetBPS()),
            jsonString(volume.Name()).c_str(), static_cast<unsigned>(disk->GetFree()),
            named ? jsonString(label).c_str() : "null", jsonBool(disk->IsReadOnly() != 0).c_str(), extra.c_str());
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
    std::printf("DOS:          %s\n", found.empty() ? volume.Name() : found.c_str());
    std::printf("Free sectors: %u\n", static_cast<unsigned>(disk->GetFree()));
    std::printf("Volume:       %s\n", named ? label.c_str() : "(none)");
    if (disk->IsReadOnly()) std::printf("Read-only:    yes\n");
    if (status.Any()) std::printf("Sector status: %s\n", sectorStatusSummary(status).c_str());
    return exitOk;
}

int runLs(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    TDirPlace place;
    const int showDeleted = args.has("all") ? 1 : 0;
    if (!enterDirectory(*disk, image, args.operands.size() > 1 ? args.operands[1] : "", showDeleted, place)) {
        return exitFailed;
    }
    const std::string found = disk->Volume().Found();
    if (args.has("json")) {
        if (!found.empty()) tell("%s: %s", image.c_str(), found.c_str());
        TDirColl* listing = disk->GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) printJsonEntry(*disk, place, *listing->at(i));
    } else if (!found.empty()) {
        std::printf("%s\n", found.c_str());
    } else {
        printListing(*disk, args.has("long") && disk->Volume().Has(vfDates));
    }
    return exitOk;
}
