// Fuzz target: the bytes as an image file, opened by its content through the
// container table as Korvan and kvdisk open one. Whatever kind takes the file,
// every sector reads exactly when its status says it can, the statuses count up,
// and a kind that is never written is read-only; a file that no kind takes, or
// a damaged one, is refused with its reason and leaves no device.
#include "disk/container.h"
#include "disk/sectorstatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "container fuzz: %s\n", what);
    std::abort();
}

std::string& directory() {
    static std::string dir;
    return dir;
}

// The one file the inputs are written into, in a directory of its own that goes
// at the end; named as the first part of a split archive, whose second part is
// never there.
const std::string& imagePath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvan-container-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) fail("no directory for the image file");
        directory() = dir;
        std::atexit([] {
            unlink((directory() + "/image1.dcm").c_str());
            rmdir(directory().c_str());
        });
        return dir + "/image1.dcm";
    }();
    return path;
}

void writeImage(const std::uint8_t* data, std::size_t size) {
    int fd = open(imagePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("the image file cannot be written");
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) fail("the image file cannot be written");
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeImage(data, size);
    TContainerOpen open = openContainer(imagePath().c_str());
    if (open.status != TContainerOpen::Status::opened) {
        if (open.device != nullptr) fail("a refused file has a device");
        return 0;
    }
    TSectorDevice& dev = *open.device;
    const unsigned bps = dev.BytesPerSector();
    if (bps != 128 && bps != 256 && bps != 512) fail("a sector size that no disk has");
    if (dev.HeldSectors() > dev.SectorCount()) fail("more sectors held than the disk has");
    if (dev.KindName() == nullptr) fail("a device without a kind");
    if (dev.NeverWritten() && !dev.IsReadOnly()) fail("a kind that is never written takes writes");
    std::vector<uchar> buf(bps);
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        const TSectorStatus status = dev.SectorStatus(static_cast<ushort>(n));
        const bool read = dev.ReadSector(static_cast<ushort>(n), buf.data()) == 1;
        if (read != status.Readable()) fail("a sector reads otherwise than its status says");
        if (!read && dev.LastError() == 0) fail("a failed read without its error");
    }
    const TSectorStatusCounts counts = countSectorStatus(dev);
    if (counts.unreadable > dev.SectorCount() || counts.missing > counts.unreadable) fail("statuses that do not add up");
    sectorStatusSummary(counts);
    return 0;
}
