#include "disk/imagefile.h"

#include "disk/container.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

TImageFile::TImageFile(int file, bool ro, const TImageGeometry& geometry, const char* kindName)
    : fd(file), status(Status::Opened), readOnly(ro || geometry.held < geometry.sectors), geo(geometry),
      kind(kindName), error(0) {}

TImageFile::TImageFile(const char* path) : fd(-1), status(Status::CannotOpen), readOnly(true), kind(""), error(0) {
    TContainerOpen opened = openContainer(path);
    switch (opened.status) {
        case TContainerOpen::Status::opened: break;
        case TContainerOpen::Status::cannotOpen: fail(opened.error); return;
        case TContainerOpen::Status::badHeader: status = Status::NotAtr; return;
        case TContainerOpen::Status::notDiskImage: status = Status::NotDiskImage; return;
        case TContainerOpen::Status::held: fail(EWOULDBLOCK); return;
    }
    // The container is an image file: this object takes its file over.
    auto* image = dynamic_cast<TImageFile*>(opened.device.get());
    if (image == nullptr) {
        status = Status::NotDiskImage;
        return;
    }
    fd = image->fd;
    image->fd = -1;
    readOnly = image->readOnly;
    geo = image->geo;
    kind = image->kind;
    status = Status::Opened;
}

TImageFile::~TImageFile() {
    if (fd >= 0) {
        close(fd);
    }
}

int TImageFile::fail(int err) {
    error = err != 0 ? err : EIO;
    return 0;
}

int TImageFile::readBytes(std::uint64_t offset, uchar* buf, unsigned len) {
    unsigned done = 0;
    while (done < len) {
        ssize_t got = pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // End of file is a sector that the image does not hold whole.
            return fail(got < 0 ? errno : EIO);
        }
        done += static_cast<unsigned>(got);
    }
    return 1;
}

int TImageFile::ReadSector(ushort n, uchar* buf) {
    std::memset(buf, 0, geo.bps);
    if (status != Status::Opened || n == 0 || n > geo.sectors) {
        return fail(EINVAL);
    }
    if (n > geo.held) {
        return fail(EIO);
    }
    SectorPlace place = sectorPlace(n, geo);
    if (!readBytes(place.offset, buf, place.length)) {
        std::memset(buf, 0, geo.bps);
        return 0;
    }
    return 1;
}

int TImageFile::WriteSector(ushort n, const uchar* buf) {
    if (status != Status::Opened || n == 0 || n > geo.sectors) {
        return fail(EINVAL);
    }
    if (readOnly) {
        return fail(EACCES);
    }
    SectorPlace place = sectorPlace(n, geo);
    unsigned done = 0;
    while (done < place.length) {
        ssize_t put = pwrite(fd, buf + done, place.length - done, static_cast<off_t>(place.offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return fail(put < 0 ? errno : EIO);
        }
        done += static_cast<unsigned>(put);
    }
    return 1;
}
