// TSimDrive: a diskette drive that exists only in memory or in a file, for tests
// and for users without a drive. Its medium is 40 tracks of 18 sectors of 256
// bytes on one side, the format of an Atari double-density diskette; it holds the
// bytes as they lie on a real diskette, that is as the drive is given them
// (complemented by the diskette object). A request whose sector size code is not
// the Atari one finds no sector, as a real controller would.
//
// A medium file holds the sectors track after track, 256 bytes each; it is read
// and written at every request. A file that can only be read, or that carries
// no write permission, is a write-protected diskette; one that cannot be opened is an empty drive (every
// request: bsNotReady); sectors that a short file does not hold are not found.
#pragma once

#include "disk/floppy.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TSimDrive final : public TDisketteService {
public:
    static constexpr unsigned tracks = 40;
    static constexpr unsigned sectorsPerTrack = 18;
    static constexpr unsigned sectorLen = 256;
    static constexpr unsigned mediumLen = tracks * sectorsPerTrack * sectorLen;

    // A medium in memory, every stored byte 0xFF (data bytes 0).
    explicit TSimDrive(std::string name = floppyDeviceName(0));
    // The medium file at path.
    TSimDrive(const char* path, std::string name);
    ~TSimDrive() override;
    TSimDrive(const TSimDrive&) = delete;
    TSimDrive& operator=(const TSimDrive&) = delete;

    ushort ReadSector(uchar track, uchar sector, uchar* buf, unsigned len) override;
    ushort WriteSector(uchar track, uchar sector, const uchar* buf, unsigned len) override;
    void GetParams(uchar table[dptLen]) const override;
    void SetParams(const uchar table[dptLen]) override;
    void Reset() override { ++resets; }
    // The track's sectors become those of a formatted Atari diskette (every stored
    // byte 0xFF: data bytes 0), the medium file growing to hold them; a request
    // whose size code is not the Atari one formats nothing (bsBadCommand).
    bool CanFormat() const override { return true; }
    ushort FormatTrack(uchar track) override;
    std::string Name() const override { return name; }
    // The medium file when it could be opened (a drive without one is empty, as
    // a drive without a diskette: its journal is a diskette's).
    std::string MediumFile() const override { return useFile && fd >= 0 ? mediumPath : ""; }
    bool InMemory() const override { return !useFile; }

    // The stored bytes of a sector of the medium in memory. Pre: no medium file,
    // track < 40, 1 <= sector <= 18.
    uchar* Medium(uchar track, uchar sector);

    enum class Op { Read, Write, Format, Any };
    // The next requests of op on the sector answer the statuses in turn (0: that
    // attempt works); once they are used up, the sector works again. A failed
    // read transfers nothing, a failed write stores nothing.
    void FailAttempts(uchar track, uchar sector, std::vector<ushort> statuses, Op op = Op::Any);
    // Every write and format answers bsWriteProtected.
    void SetWriteProtected(bool on) { writeProtected = on; }

    struct Request {
        Op op;
        uchar track;
        uchar sector;
        ushort status;
    };
    // Every request made so far, in order.
    const std::vector<Request>& Requests() const { return requests; }
    int Resets() const { return resets; }

private:
    struct Pending {
        Op op;
        std::vector<ushort> statuses;
    };

    ushort check(uchar track, uchar sector) const;
    ushort injected(Op op, uchar track, uchar sector);
    ushort readMedium(uchar track, uchar sector, uchar* data);
    ushort writeMedium(uchar track, uchar sector, const uchar* data);
    ushort log(Op op, uchar track, uchar sector, ushort status);

    std::string name;
    std::string mediumPath;     // the medium file, "" for none
    std::vector<uchar> memory;  // the medium when there is no file
    int fd;                     // the medium file, -1 for none
    bool useFile;
    bool writeProtected;
    uchar dpt[dptLen];
    int resets;
    std::map<std::pair<uchar, uchar>, std::vector<Pending>> pending;
    std::vector<Request> requests;
};
