// Builds the images that keep copy-protected disks, ATX and PRO, from a disk made
// by the test-image builder: every sector there once, good, in order; then the
// protection a test needs (a sector missing, a CRC error, a deleted mark, weak
// bits, a duplicate) is made sector by sector before build(). Damaged files are
// made by changing the built bytes.
#pragma once

#include "tests/support/imagebuilder.h"

#include <cstdint>
#include <vector>

namespace imgbuild {

// ATX: 40 track records, T sectors per track (18, or 26 for 1040 x 128 sectors).
class AtxBuilder {
public:
    // Controller status bits of a sector header.
    static constexpr std::uint8_t stLong = 0x04;
    static constexpr std::uint8_t stCrc = 0x08;
    static constexpr std::uint8_t stNoData = 0x10;
    static constexpr std::uint8_t stDeleted = 0x20;
    static constexpr std::uint8_t stExtra = 0x40;  // a weak or extended chunk exists

    struct Header {
        unsigned number;  // sector number on the track, 1..T
        std::uint8_t status;
        Bytes data;     // none when status has stNoData
        int weak = -1;  // offset of the weak bytes, or -1
    };

    // Pre: the disk is 720 x 128, 1040 x 128 or 720 x 256.
    explicit AtxBuilder(const DiskImage& disk);

    unsigned perTrack() const { return perTrack_; }
    unsigned density() const { return density_; }
    // The headers of track t (0-39) in track order, to change at will.
    std::vector<Header>& track(unsigned t) { return tracks_.at(t); }
    // The first header of disk sector v, and the track that holds it.
    Header& header(unsigned v);
    unsigned trackOf(unsigned v) const { return (v - 1) / perTrack_; }

    void setStatus(unsigned v, std::uint8_t status) { header(v).status = status; }
    // The sector's header is gone from its track.
    void remove(unsigned v);
    // The header keeps its place, but with no data.
    void noData(unsigned v);
    void setWeak(unsigned v, unsigned offset);
    // Another header for v after its track's last, with these bytes and status.
    void addCopy(unsigned v, const Bytes& data, std::uint8_t status = 0);
    // No record for track t at all.
    void dropTrack(unsigned t) { dropped_.at(t) = true; }

    Bytes build() const;

private:
    Bytes trackRecord(unsigned t) const;

    unsigned density_;
    unsigned perTrack_;
    unsigned bps_;
    std::vector<std::vector<Header>> tracks_;
    std::vector<bool> dropped_;
};

// PRO: version 3 (or 2) records of 128-byte sectors, then the phantom copies.
class ProBuilder {
public:
    // Controller status, active low.
    static constexpr std::uint8_t good = 0xFF;
    static constexpr std::uint8_t noRecord = 0xEF;  // bit 4 clear
    static constexpr std::uint8_t crcError = 0xF7;  // bit 3 clear
    static constexpr std::uint8_t deleted = 0xDF;   // bit 5 clear

    // Pre: 128-byte sectors.
    explicit ProBuilder(const DiskImage& disk, char version = '3');

    void setStatus(unsigned n, std::uint8_t fdc) { records_.at(n - 1).fdc = fdc; }
    // A phantom copy of sector n, after every record so far.
    void addPhantom(unsigned n, const Bytes& data, std::uint8_t fdc = good);

    Bytes build() const;

private:
    struct Record {
        std::uint8_t fdc = good;
        Bytes data;
        std::vector<unsigned> phantoms;  // indexes from 1
    };

    char version_;
    unsigned sectors_;
    std::vector<Record> records_;
    std::vector<Record> phantoms_;
};

}  // namespace imgbuild
