// The container kinds, asked in turn, and opening an image file.
#include "disk/container.h"

#include "disk/imagefile.h"
#include "disk/imagelock.h"
#include "disk/imagelayout.h"
#include "disk/mediumfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// An open image file as the container kinds see it.
struct TImageSource {
    int fd;
    bool readOnly;
    std::uint64_t size;

    bool read(std::uint64_t offset, uchar* buf, unsigned len) const {
        unsigned done = 0;
        while (done < len) {
            ssize_t got = pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<unsigned>(got);
        }
        return true;
    }
};

// One container kind: the device of the file when it is of this kind (the
// device then owns the descriptor), else null with *status telling why.
using TContainerProbe = std::unique_ptr<TSectorDevice> (*)(TImageSource& src, TContainerOpen::Status* status);

// ATR and XFD share one layout module and one device.
std::unique_ptr<TSectorDevice> atrOrXfd(TImageSource& src, TContainerOpen::Status* status) {
    TImageGeometry geo;
    TImageKind kind = probeImage(
        [&src](std::uint64_t offset, uchar* buf, unsigned len) { return src.read(offset, buf, len); }, src.size, &geo);
    switch (kind) {
        case TImageKind::atr:
        case TImageKind::xfd: {
            auto dev = std::make_unique<TImageFile>(src.fd, src.readOnly, geo, kind == TImageKind::atr ? "ATR" : "XFD");
            src.fd = -1;
            return dev;
        }
        case TImageKind::badAtr: *status = TContainerOpen::Status::badHeader; break;
        case TImageKind::none: break;
    }
    return nullptr;
}

const TContainerProbe containers[] = {
    &atrOrXfd,
};

}  // namespace

TContainerOpen openContainer(const char* path, bool share) {
    TContainerOpen result;
    struct stat st;
    if (stat(path, &st) != 0) {
        result.status = TContainerOpen::Status::cannotOpen;
        result.error = errno;
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        // The system's own reason, as opening it would give.
        result.status = TContainerOpen::Status::cannotOpen;
        result.error = EISDIR;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        return result;  // not a disk image; never opened, so a FIFO cannot block
    }
    bool readOnly = false;
    int fd = openMediumFile(path, O_CLOEXEC, &readOnly);
    if (fd < 0) {
        result.status = TContainerOpen::Status::cannotOpen;
        result.error = errno;
        return result;
    }
    // Between the check and the open the name may have come to name something else.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return result;
    }
    if (share && !shareImage(fd, !readOnly)) {
        close(fd);
        result.status = TContainerOpen::Status::held;
        return result;
    }
    TImageSource src{fd, readOnly, static_cast<std::uint64_t>(st.st_size)};
    for (TContainerProbe probe : containers) {
        TContainerOpen::Status status = TContainerOpen::Status::notDiskImage;
        std::unique_ptr<TSectorDevice> dev = probe(src, &status);
        if (dev != nullptr) {
            result.status = TContainerOpen::Status::opened;
            result.device = std::move(dev);
            return result;
        }
        if (status != TContainerOpen::Status::notDiskImage) {
            result.status = status;
            break;
        }
    }
    close(src.fd);
    return result;
}
