#include "disk/commit.h"

#include "disk/journalfile.h"

#include <cerrno>
#include <cstring>

int writeChanges(TSectorDevice& medium, const TSectorChanges& changes, const std::vector<std::size_t>* chosen,
                 int* err) {
    const std::size_t bps = medium.BytesPerSector();
    const std::size_t count = chosen != nullptr ? chosen->size() : changes.size();
    auto at = [&](std::size_t i) -> const TSectorChange& { return changes[chosen != nullptr ? (*chosen)[i] : i]; };
    std::vector<uchar> run;
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && j - i < journalRunSectors && at(j).sector == at(j - 1).sector + 1) {
            ++j;
        }
        const uchar* data = at(i).data;
        if (j - i > 1) {
            run.resize((j - i) * bps);
            for (std::size_t k = i; k < j; ++k) {
                std::memcpy(run.data() + (k - i) * bps, at(k).data, bps);
            }
            data = run.data();
        }
        if (!medium.WriteSectors(at(i).sector, static_cast<unsigned>(j - i), data)) {
            *err = medium.LastError();
            return 0;
        }
        i = j;
    }
    return 1;
}

TCommitReport TInPlaceCommit::Commit(TSectorDevice& medium, const TSectorChanges& changes) {
    TCommitReport report;
    const std::size_t bps = medium.BytesPerSector();
    std::vector<uchar> old(changes.size() * bps);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!medium.ReadSector(changes[i].sector, old.data() + i * bps)) {
            report.ok = 0;
            report.error = medium.LastError() != 0 ? medium.LastError() : EIO;
            report.text = std::string("A sector to be written cannot be read: ") + std::strerror(report.error) + ".";
            return report;
        }
    }
    int err = 0;
    if (writeChanges(medium, changes, nullptr, &err)) {
        return report;
    }
    report.ok = 0;
    report.error = err != 0 ? err : EIO;
    TSectorChanges back;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        back.push_back(TSectorChange{changes[i].sector, old.data() + i * bps});
    }
    int again = 0;
    report.restored = writeChanges(medium, back, nullptr, &again) != 0;
    report.text = std::string("Writing failed (") + std::strerror(report.error) + ")" +
                  (report.restored ? "; the disk is as it was before the command."
                                   : " and the disk could not be put back as it was.");
    return report;
}
