#include "disk/commit.h"

#include "disk/journalfile.h"

#include <cerrno>
#include <cstring>

namespace {

// Contents that lie one after another in memory this long are written from
// where they lie; shorter pieces of a run are gathered into one buffer first.
constexpr std::size_t directRun = 16;

}  // namespace

int writeChanges(TSectorDevice& medium, const TSectorChanges& changes, const std::vector<std::size_t>* chosen,
                 int* err, std::size_t* reached) {
    const std::size_t bps = medium.BytesPerSector();
    const std::size_t count = chosen != nullptr ? chosen->size() : changes.size();
    auto at = [&](std::size_t i) -> const TSectorChange& { return changes[chosen != nullptr ? (*chosen)[i] : i]; };
    auto write = [&](std::size_t from, std::size_t to, const uchar* data) {
        if (medium.WriteSectors(at(from).sector, static_cast<unsigned>(to - from), data)) {
            return true;
        }
        *err = medium.LastError();
        if (reached != nullptr) {
            *reached = to;
        }
        return false;
    };
    if (reached != nullptr) {
        *reached = count;
    }
    std::vector<uchar> gathered;
    for (std::size_t i = 0; i < count;) {
        // Adjacent sectors, and how far their contents also lie one after another.
        std::size_t j = i + 1;
        while (j < count && j - i < journalRunSectors && at(j).sector == at(j - 1).sector + 1) {
            ++j;
        }
        std::size_t flat = i + 1;
        while (flat < j && at(flat).data == at(flat - 1).data + bps) {
            ++flat;
        }
        if (flat == j || flat - i >= directRun) {
            if (!write(i, flat, at(i).data)) {
                return 0;
            }
            i = flat;
            continue;
        }
        gathered.resize((j - i) * bps);
        for (std::size_t k = i; k < j; ++k) {
            std::memcpy(gathered.data() + (k - i) * bps, at(k).data, bps);
        }
        if (!write(i, j, gathered.data())) {
            return 0;
        }
        i = j;
    }
    return 1;
}

TCommitReport TInPlaceCommit::Commit(TSectorDevice& medium, const TSectorChanges& changes) {
    TCommitReport report;
    const std::size_t bps = medium.BytesPerSector();
    // What is replaced, adjacent sectors in one call.
    std::vector<uchar> old(changes.size() * bps);
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t j = i + 1;
        while (j < changes.size() && changes[j].sector == changes[j - 1].sector + 1) {
            ++j;
        }
        if (!medium.ReadSectors(changes[i].sector, static_cast<unsigned>(j - i), old.data() + i * bps)) {
            report.ok = 0;
            report.error = medium.LastError() != 0 ? medium.LastError() : EIO;
            report.text = std::string("A sector to be written cannot be read: ") + std::strerror(report.error) + ".";
            return report;
        }
        i = j;
    }
    int err = 0;
    std::size_t reached = 0;
    if (writeChanges(medium, changes, nullptr, &err, &reached)) {
        return report;
    }
    report.ok = 0;
    report.error = err != 0 ? err : EIO;
    // What the writes may have touched goes back; on a medium of whole sectors
    // only what lost its contents.
    TSectorChanges back;
    std::vector<uchar> now(bps);
    for (std::size_t i = 0; i < reached; ++i) {
        const uchar* was = old.data() + i * bps;
        if (atomic && medium.ReadSector(changes[i].sector, now.data()) && std::memcmp(now.data(), was, bps) == 0) {
            continue;
        }
        back.push_back(TSectorChange{changes[i].sector, was});
    }
    int again = 0;
    report.restored = writeChanges(medium, back, nullptr, &again) != 0;
    report.text = std::string("Writing failed (") + std::strerror(report.error) + ")" +
                  (report.restored ? "; the disk is as it was before the command."
                                   : " and the disk could not be put back as it was.");
    return report;
}

// The old contents are read from memory first: a write into memory does not
// fail, and neither does putting them back.
TCommitReport TPackedCommit::Commit(TSectorDevice& medium, const TSectorChanges& changes) {
    TCommitReport report;
    const std::size_t bps = medium.BytesPerSector();
    std::vector<uchar> old(changes.size() * bps);
    TSectorChanges back;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        medium.ReadSector(changes[i].sector, old.data() + i * bps);
        back.push_back(TSectorChange{changes[i].sector, old.data() + i * bps});
    }
    int err = 0;
    if (writeChanges(medium, changes, nullptr, &err) && medium.Flush()) {
        return report;
    }
    report.ok = 0;
    report.error = err != 0 ? err : medium.LastError() != 0 ? medium.LastError() : EIO;
    int again = 0;
    writeChanges(medium, back, nullptr, &again);
    report.text = "Writing " + shown + " failed (" + std::strerror(report.error) + "); it is as it was before the command.";
    return report;
}
