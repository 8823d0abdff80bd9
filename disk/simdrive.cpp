/*
 * Serves sector requests from a vector in memory or from a file, which is read and written at each
 * request. A request passes the checks of drive, place and parameter table first, then takes any
 * failure queued for its sector, and reaches the medium only if both let it through. Reads, writes
 * and formats end in log, so refused requests are recorded as well. The parameter table set by
 * SetParams takes part in these checks, so changing it changes which requests succeed.
 */
#include "disk/simdrive.h"

#include "disk/mediumfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The size code of 256-byte sectors, the only sectors on the medium.
constexpr uchar kMediumSizeCode = 1;

// Tracks count from 0 and sectors from 1: track 2, sector 3 gives (2 * 18 + 2) * 256 = 9728. The
// caller has to check the range first.
std::uint64_t mediumOffset(uchar track, uchar sector) {
    return (std::uint64_t{track} * TSimDrive::sectorsPerTrack + (sector - 1u)) * TSimDrive::sectorLen;
}

}  // namespace

TSimDrive::TSimDrive(std::string driveName)
    : name(std::move(driveName)),
      memory(mediumLen, 0xFF),
      fd(-1),
      useFile(false),
      writeProtected(false),
      dpt{},
      resets(0) {
    std::memcpy(dpt, standardDPT, dptLen);
}

TSimDrive::TSimDrive(const char* path, std::string driveName)
    : name(std::move(driveName)),
      mediumPath(path != nullptr ? path : ""),
      fd(-1),
      useFile(true),
      writeProtected(false),
      dpt{},
      resets(0) {
    std::memcpy(dpt, standardDPT, dptLen);
    // As with image files, a file without any write permission is only read,
    // even by a user whom the system would let write it.
    fd = openMediumFile(path, O_CLOEXEC, &writeProtected);
    struct stat st;
    // With fd back at -1 every later request answers bsNotReady, and the destructor has nothing to
    // close.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);  // a directory or a device is no medium
        fd = -1;
    }
}

TSimDrive::~TSimDrive() {
    if (fd >= 0) {
        close(fd);
    }
}

void TSimDrive::GetParams(uchar table[dptLen]) const {
    std::memcpy(table, dpt, dptLen);
}

void TSimDrive::SetParams(const uchar table[dptLen]) {
    std::memcpy(dpt, table, dptLen);
}

uchar* TSimDrive::Medium(uchar track, uchar sector) {
    return memory.data() + mediumOffset(track, sector);
}

// Each call adds a group behind those already queued for the sector, so earlier calls are used up
// first.
void TSimDrive::FailAttempts(uchar track, uchar sector, std::vector<ushort> statuses, Op op) {
    pending[{track, sector}].push_back(Pending{op, std::move(statuses)});
}

// The drive, the place and the table; bsOK when the request can reach the medium.
ushort TSimDrive::check(uchar track, uchar sector) const {
    if (useFile && fd < 0) return bsNotReady;
    if (track >= tracks) return bsTrackNotFound;
    // Sector 0 would wrap around in mediumOffset, and sector 19 of track 0 would give 4608, the
    // first sector of track 1.
    if (sector == 0 || sector > sectorsPerTrack || dpt[dptSizeCode] != kMediumSizeCode) return bsSectorNotFound;
    return bsOK;
}

// Takes the first status left in the first group that fits op; groups for other operations keep
// theirs, and emptied groups are passed over. A queued bsOK uses up its turn too.
ushort TSimDrive::injected(Op op, uchar track, uchar sector) {
    auto it = pending.find({track, sector});
    if (it == pending.end()) {
        return bsOK;
    }
    for (Pending& p : it->second) {
        if ((p.op == Op::Any || p.op == op) && !p.statuses.empty()) {
            ushort status = p.statuses.front();
            p.statuses.erase(p.statuses.begin());
            return status;
        }
    }
    return bsOK;
}

ushort TSimDrive::readMedium(uchar track, uchar sector, uchar* data) {
    if (!useFile) {
        std::memcpy(data, Medium(track, sector), sectorLen);
        return bsOK;
    }
    unsigned done = 0;
    while (done < sectorLen) {
        ssize_t got = pread(fd, data + done, sectorLen - done, static_cast<off_t>(mediumOffset(track, sector) + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 is the end of the file, so a sector that the file holds only in part is
        // not found either.
        if (got <= 0) {
            return got == 0 ? bsSectorNotFound : bsUnknownError;
        }
        done += static_cast<unsigned>(got);
    }
    return bsOK;
}

ushort TSimDrive::writeMedium(uchar track, uchar sector, const uchar* data) {
    if (!useFile) {
        std::memcpy(Medium(track, sector), data, sectorLen);
        return bsOK;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return bsUnknownError;
    }
    // The last sector, track 39 sector 18, needs a file of 184320 bytes. Without this test pwrite
    // would lengthen the file.
    if (static_cast<std::uint64_t>(st.st_size) < mediumOffset(track, sector) + sectorLen) {
        return bsSectorNotFound;  // a short medium has no such sector to write over
    }
    unsigned done = 0;
    while (done < sectorLen) {
        ssize_t put = pwrite(fd, data + done, sectorLen - done, static_cast<off_t>(mediumOffset(track, sector) + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return bsUnknownError;
        }
        done += static_cast<unsigned>(put);
    }
    return bsOK;
}

ushort TSimDrive::log(Op op, uchar track, uchar sector, ushort status) {
    requests.push_back(Request{op, track, sector, status});
    return status;
}

ushort TSimDrive::ReadSector(uchar track, uchar sector, uchar* buf, unsigned len) {
    ushort status = check(track, sector);
    // A request that check refuses leaves the queued statuses for later ones.
    if (status == bsOK) status = injected(Op::Read, track, sector);
    if (status != bsOK) {
        return log(Op::Read, track, sector, status);
    }
    // The sector is read aside, so buf stays untouched on failure and a len below 256 gets just
    // the first bytes.
    uchar data[sectorLen];
    status = readMedium(track, sector, data);
    if (status == bsOK) {
        std::memcpy(buf, data, std::min(len, sectorLen));
    }
    return log(Op::Read, track, sector, status);
}

ushort TSimDrive::WriteSector(uchar track, uchar sector, const uchar* buf, unsigned len) {
    ushort status = check(track, sector);
    if (status == bsOK) status = injected(Op::Write, track, sector);
    if (status == bsOK && writeProtected) status = bsWriteProtected;
    if (status != bsOK) {
        return log(Op::Write, track, sector, status);
    }
    // The medium takes whole sectors: with a len of 128, bytes 128 to 255 are stored as 0.
    uchar data[sectorLen] = {};
    std::memcpy(data, buf, std::min(len, sectorLen));
    return log(Op::Write, track, sector, writeMedium(track, sector, data));
}

ushort TSimDrive::FormatTrack(uchar track) {
    if (useFile && fd < 0) return log(Op::Format, track, 0, bsNotReady);
    if (track >= tracks) return log(Op::Format, track, 0, bsTrackNotFound);
    if (dpt[dptSizeCode] != kMediumSizeCode || dpt[dptLastSector] != sectorsPerTrack) {
        return log(Op::Format, track, 0, bsBadCommand);
    }
    // Formats are queued and logged under sector 0, so FailAttempts reaches them only with that
    // sector.
    ushort status = injected(Op::Format, track, 0);
    if (status == bsOK && writeProtected) status = bsWriteProtected;
    if (status != bsOK) return log(Op::Format, track, 0, status);
    const std::vector<uchar> blank(std::size_t{sectorsPerTrack} * sectorLen, 0xFF);
    if (!useFile) {
        std::memcpy(Medium(track, 1), blank.data(), blank.size());
        return log(Op::Format, track, 0, bsOK);
    }
    std::size_t done = 0;
    // Unlike writeMedium there is no test of the file's length, which lets a format extend a short
    // or empty file.
    while (done < blank.size()) {
        ssize_t put = pwrite(fd, blank.data() + done, blank.size() - done,
                             static_cast<off_t>(mediumOffset(track, 1) + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return log(Op::Format, track, 0, bsUnknownError);
        done += static_cast<std::size_t>(put);
    }
    return log(Op::Format, track, 0, bsOK);
}
