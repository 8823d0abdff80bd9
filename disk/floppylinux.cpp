// The Linux floppy driver behind the diskette service. The only file that speaks
// the driver's raw command interface; what its answers mean is fdcstatus.cpp's.
#include "disk/floppylinux.h"

#include "disk/fdcstatus.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uchar kMultiTrack = 0x80;  // command bit: go on to head 1; one sector never needs it
constexpr unsigned kCommandLen = 9;  // read and write data: command, unit, C, H, R, N, EOT, GPL, DTL
constexpr unsigned kFormatCommandLen = 6;  // format a track: command, unit, N, sectors, gap, fill byte
constexpr unsigned kMaxSizeCode = 7;
// Data rates of the raw command: 250 kbit/s for double density in a drive
// turning at 300 rpm, 300 kbit/s in a high-density drive turning at 360 rpm.
constexpr uchar kRate250 = 2;
constexpr uchar kRate300 = 1;
constexpr signed char kCmos12M = 2;  // drive type of a 1.2 MB 5.25-inch drive

class TLinuxFloppy final : public TDisketteService {
public:
    explicit TLinuxFloppy(unsigned driveNo);
    ~TLinuxFloppy() override;
    TLinuxFloppy(const TLinuxFloppy&) = delete;
    TLinuxFloppy& operator=(const TLinuxFloppy&) = delete;

    ushort ReadSector(uchar track, uchar sector, uchar* buf, unsigned len) override;
    ushort WriteSector(uchar track, uchar sector, const uchar* buf, unsigned len) override;
    void GetParams(uchar table[dptLen]) const override { std::memcpy(table, dpt, dptLen); }
    void SetParams(const uchar table[dptLen]) override { std::memcpy(dpt, table, dptLen); }
    void Reset() override;
    bool CanFormat() const override { return true; }
    ushort FormatTrack(uchar track) override;
    std::string Name() const override { return name; }

private:
    ushort transfer(bool write, uchar track, uchar sector, std::vector<uchar>& data);
    // Sends the command with data written to the drive (or read from it).
    ushort run(const uchar* command, unsigned commandLen, bool write, uchar track, std::vector<uchar>& data);
    unsigned sectorLen() const { return 128u << std::min<unsigned>(dpt[dptSizeCode], kMaxSizeCode); }

    int fd;
    unsigned unit;
    uchar rate;
    uchar dpt[dptLen];
    std::string name;
};

TLinuxFloppy::TLinuxFloppy(unsigned driveNo)
    : fd(-1),
      unit(driveNo & 3),
      rate(kRate250),
      dpt{},
      name(floppyDeviceName(driveNo)) {
    std::memcpy(dpt, standardDPT, dptLen);
    // Without O_NONBLOCK the driver would want a readable diskette of a format it
    // knows before the device opens; raw commands need write access.
    do {
        fd = open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    floppy_drive_params drive{};
    if (fd >= 0 && ioctl(fd, FDGETDRVPRM, &drive) == 0 && drive.cmos == kCmos12M) {
        rate = kRate300;
    }
}

TLinuxFloppy::~TLinuxFloppy() {
    if (fd >= 0) {
        close(fd);
    }
}

void TLinuxFloppy::Reset() {
    if (fd >= 0) {
        ioctl(fd, FDRESET, FD_RESET_IF_NEEDED);
    }
}

ushort TLinuxFloppy::run(const uchar* command, unsigned commandLen, bool write, uchar track,
                         std::vector<uchar>& data) {
    if (fd < 0) {
        return bsNotReady;
    }
    floppy_raw_cmd raw{};
    raw.flags = (write ? FD_RAW_WRITE : FD_RAW_READ) | FD_RAW_INTR | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
    raw.track = track;
    raw.rate = rate;
    raw.data = data.data();
    raw.length = static_cast<long>(data.size());
    raw.cmd_count = static_cast<unsigned char>(commandLen);
    std::memcpy(raw.cmd, command, commandLen);
    int rc;
    do {
        rc = ioctl(fd, FDRAWCMD, &raw);
    } while (rc < 0 && errno == EINTR);
    TFdcResult result;
    result.sysError = rc < 0 ? errno : 0;
    result.hardFailure = (raw.flags & FD_RAW_HARDFAILURE) != 0;
    result.diskChanged = (raw.flags & FD_RAW_DISK_CHANGE) != 0;
    result.replyCount = std::min<unsigned>(raw.reply_count, FD_RAW_REPLY_SIZE);
    result.st0 = raw.reply[0];
    result.st1 = raw.reply[1];
    result.st2 = raw.reply[2];
    return fdcStatus(result);
}

ushort TLinuxFloppy::transfer(bool write, uchar track, uchar sector, std::vector<uchar>& data) {
    const uchar command[kCommandLen] = {
        static_cast<uchar>((write ? FD_WRITE : FD_READ) & ~kMultiTrack),
        static_cast<uchar>(unit),  // head 0
        track,
        0,
        sector,
        dpt[dptSizeCode],
        dpt[dptLastSector],
        dpt[dptGapLength],
        dpt[dptDataLength],
    };
    return run(command, kCommandLen, write, track, data);
}

// The controller is given the ID field of every sector of the track (track,
// head, sector, size code), in order.
ushort TLinuxFloppy::FormatTrack(uchar track) {
    const unsigned sectors = dpt[dptLastSector];
    std::vector<uchar> ids;
    for (unsigned r = 1; r <= sectors; ++r) {
        ids.insert(ids.end(), {track, 0, static_cast<uchar>(r), dpt[dptSizeCode]});
    }
    const uchar command[kFormatCommandLen] = {
        FD_FORMAT, static_cast<uchar>(unit), dpt[dptSizeCode], static_cast<uchar>(sectors), dpt[dptFormatGap],
        dpt[dptFillByte],
    };
    return run(command, kFormatCommandLen, true, track, ids);
}

ushort TLinuxFloppy::ReadSector(uchar track, uchar sector, uchar* buf, unsigned len) {
    std::vector<uchar> data(sectorLen(), 0);
    ushort status = transfer(false, track, sector, data);
    std::memcpy(buf, data.data(), std::min<std::size_t>(len, data.size()));
    return status;
}

ushort TLinuxFloppy::WriteSector(uchar track, uchar sector, const uchar* buf, unsigned len) {
    std::vector<uchar> data(sectorLen(), 0);
    std::memcpy(data.data(), buf, std::min<std::size_t>(len, data.size()));
    return transfer(true, track, sector, data);
}

}  // namespace

std::unique_ptr<TDisketteService> openLinuxFloppy(unsigned driveNo) {
    return std::make_unique<TLinuxFloppy>(driveNo);
}
