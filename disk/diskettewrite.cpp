/*
 * Reads the image's 720 sectors into memory, then checks the diskette, formats it if needed,
 * writes it and compares it. The drive is asked for nothing until the whole image has been read
 * and its losses accepted, so an unreadable image leaves the diskette as it was. After that
 * TDisketteDevice owns the drive, TAtariTable keeps it in the Atari format, and a probe disk over
 * TBorrowedDevice tells what would be overwritten. Requests bypass TAskingDiskette, so a failed
 * write ends the run with a message and no Retry.
 */
#include "disk/diskettewrite.h"

#include "disk/disk.h"
#include "disk/diskette.h"
#include "disk/report.h"
#include "disk/sectorstatus.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// 720 / 18 = 40 tracks, numbered 0 to 39 when formatting.
constexpr unsigned disketteTracks = disketteSectors / disketteSectorsPerTrack;

// The drive in the Atari format while the writer works.
class TAtariTable {
public:
    // The table must be read into found before it is replaced: the destructor has no other copy to
    // put back.
    explicit TAtariTable(TDisketteService& d) : drive(d) {
        drive.GetParams(found);
        uchar atari[dptLen];
        atariDriveTable(found, atari);
        drive.SetParams(atari);
        drive.Reset();
    }
    // Runs on whichever return ends the writer once the object exists, so a cancelled or failed
    // write gives the table back too.
    ~TAtariTable() {
        drive.SetParams(found);
        drive.Reset();
    }
    // A copy would put the table back when it went, ending the Atari format while the other object
    // still relied on it.
    TAtariTable(const TAtariTable&) = delete;
    TAtariTable& operator=(const TAtariTable&) = delete;

private:
    TDisketteService& drive;
    uchar found[dptLen];
};

// The diskette as a disk of its own for the file-system probes, the device
// staying the writer's.
class TBorrowedDevice final : public TSectorDevice {
public:
    // Holds a reference: the probe disk deletes this wrapper when it goes, and the device behind
    // it must outlive both.
    explicit TBorrowedDevice(TSectorDevice& d) : dev(d) {}
    ushort SectorCount() const override { return dev.SectorCount(); }
    ushort BytesPerSector() const override { return dev.BytesPerSector(); }
    bool IsReadOnly() const override { return true; }
    const char* KindName() const override { return dev.KindName(); }
    int ReadSector(ushort n, uchar* buf) override { return dev.ReadSector(n, buf); }
    // Fails without passing anything on, so the probe cannot alter a diskette the user has not yet
    // agreed to lose.
    int WriteSector(ushort, const uchar*) override { return 0; }
    int LastError() const override { return dev.LastError(); }

private:
    TSectorDevice& dev;
};

std::string statusText(int status) {
    const char* text = disketteErrorText(static_cast<ushort>(status));
    return text != nullptr ? text : "Error: the drive answered " + std::to_string(status) + ".";
}

// A CRC error is not counted here, since it comes from a sector that was found.
bool unformatted(int status) {
    return status == bsSectorNotFound || status == bsAddressMark;
}

bool agreed(const std::string& text) {
    return putMessage(text.c_str(), mfConfirmation | mfOKButton | mfCancelButton) == cmOK;
}

void fail(const std::string& text) {
    putMessage(text.c_str(), mfError | mfOKButton);
}

// What the diskette holds, for the question before it is written over; "" when
// there is nothing on it (sector 1 zeros and no file system).
std::string contentsOf(TDisketteDevice& device) {
    TAtariDisk probe(std::make_unique<TBorrowedDevice>(device), "");
    if (!probe) return "";
    const TVolume& v = probe.Volume();
    // Non-zero features name the disk before sector 1 is looked at, so a file system behind a boot
    // sector of zeros still brings up the question.
    if (v.Features() != 0) return std::string("a disk of ") + v.Name();
    const std::string found = v.Found();
    uchar s1[disketteBPS];
    // A sector 1 that cannot be read does not pass for an empty one: the test stops at the read,
    // and the caller still gets a text to ask about.
    if (device.ReadSector(1, s1) && std::all_of(s1, s1 + disketteBPS, [](uchar c) { return c == 0; })) return "";
    return found.empty() ? "a disk" : "a disk of which Korvan says: " + found;
}

}  // namespace

TDisketteWrite writeImageToDiskette(TAtariDisk& image, std::unique_ptr<TDisketteService> drive,
                                    const std::function<void(unsigned, unsigned)>& progress) {
    TDisketteWrite r;
    // Asked before the geometry, which an open diskette would meet itself.
    if (image.GetDiskType() == dtRealDisk) {
        fail("Error: The open disk is the diskette itself.");
        return r;
    }
    if (image.GetBPS() != disketteBPS || image.MediumSectors() != disketteSectors) {
        fail("Error: The drive takes double-density disks of 720 sectors of 256 bytes; this image has " +
             std::to_string(image.MediumSectors()) + " sectors of " + std::to_string(image.GetBPS()) + " bytes.");
        return r;
    }
    if (drive == nullptr) {
        fail("Error: No diskette drive.");
        return r;
    }
    // From here a plain return means failed; the Cancel branches and the last step set their own
    // end.
    r.end = TDisketteWriteEnd::failed;
    std::vector<uchar> sectors(std::size_t{disketteSectors} * disketteBPS);
    for (ushort n = 1; n <= disketteSectors; ++n) {
        if (!readForCopy(image, n, true, r.losses)) {
            r.sector = n;
            fail("Error: Sector " + std::to_string(n) + " of the image cannot be read; nothing is written.");
            return r;
        }
        // Sector n lies at (n - 1) * 256, so sector 720 starts at 184064 in a buffer of 184320
        // bytes.
        std::memcpy(sectors.data() + std::size_t{n - 1u} * disketteBPS, image.GetSectCont(), disketteBPS);
    }
    if (!r.losses.empty()) {
        TSectorStatusCounts counts;
        for (const TSectorLoss& loss : r.losses) addSectorStatus(counts, loss.status);
        if (!agreed(std::to_string(r.losses.size()) + " sectors cannot go onto a diskette as the image has them (" +
                    sectorStatusSummary(counts) + "). Press OK to write it all the same.")) {
            r.end = TDisketteWriteEnd::cancelled;
            return r;
        }
    }

    // Taken now because drive is null after the move below.
    const std::string name = drive->Name();
    // The table goes back before the device gives the drive up.
    TDisketteDevice device(std::move(drive));
    TDisketteService& service = device.Drive();
    TAtariTable table(service);
    uchar buf[disketteBPS];
    // The first request to the device, so LastError() still has its initial 0 if this read
    // succeeds.
    const bool blank = !device.ReadSector(1, buf) && unformatted(device.LastError());
    // A CRC error in sector 1 is let through: the diskette has sectors and can be written over.
    if (!blank && device.LastError() != bsOK && device.LastError() != bsCrcError) {
        r.sector = 1;
        fail(statusText(device.LastError()) + " Nothing is written to the diskette in " + name + ".");
        return r;
    }
    if (blank && !service.CanFormat()) {
        fail("Error: The diskette in " + name + " is not formatted for an Atari, and the drive cannot format it.");
        return r;
    }
    const std::string held = blank ? "" : contentsOf(device);
    const std::string question =
        blank ? "The diskette in " + name + " is not formatted for an Atari. Press OK to format it and write the image."
              : "The diskette in " + name + " holds " + held + ". Press OK to write the image over it.";
    // A formatted diskette with nothing on it is written without a question.
    if ((blank || !held.empty()) && !agreed(question)) {
        r.end = TDisketteWriteEnd::cancelled;
        return r;
    }

    // A blank diskette takes 40 + 2 * 720 = 1480 steps, a formatted one 1440; done is raised
    // before the call, so the last one reports total of total.
    const unsigned total = (blank ? disketteTracks : 0) + 2 * disketteSectors;
    unsigned done = 0;
    auto step = [&] {
        if (progress) progress(++done, total);
    };
    for (unsigned t = 0; blank && t < disketteTracks; ++t) {
        // Formatting goes past the device, so the status is the returned value and not
        // device.LastError().
        ushort status = service.FormatTrack(static_cast<uchar>(t));
        if (status != bsOK) {
            r.sector = static_cast<ushort>(t);
            fail(statusText(status) + " Track " + std::to_string(t) + " of the diskette could not be formatted.");
            return r;
        }
        step();
    }
    // Set after the last track, so a run that stops while formatting reports false.
    r.formatted = blank;
    for (ushort n = 1; n <= disketteSectors; ++n) {
        if (!device.WriteSector(n, sectors.data() + std::size_t{n - 1u} * disketteBPS)) {
            r.sector = n;
            fail(statusText(device.LastError()) + " Sector " + std::to_string(n) +
                 " could not be written; the diskette holds the image's first " + std::to_string(n - 1) +
                 " sectors.");
            return r;
        }
        step();
    }
    // Comparing starts after the last write, so damage done to a sector by a later write shows as
    // well. The device complements both ways, so buf and want are both in the image's form.
    for (ushort n = 1; n <= disketteSectors; ++n) {
        const uchar* want = sectors.data() + std::size_t{n - 1u} * disketteBPS;
        if (!device.ReadSector(n, buf)) {
            r.sector = n;
            fail(statusText(device.LastError()) + " Sector " + std::to_string(n) + " could not be read back.");
            return r;
        }
        if (std::memcmp(buf, want, disketteBPS) != 0) {
            r.sector = n;
            fail("Error: Sector " + std::to_string(n) + " read back from the diskette differs from the image.");
            return r;
        }
        step();
    }
    r.end = TDisketteWriteEnd::written;
    return r;
}
