// The container kinds, asked in turn, and opening an image file.
#include "disk/container.h"

#include "disk/atximage.h"
#include "disk/dcmimage.h"
#include "disk/gzimage.h"
#include "disk/imagefile.h"
#include "disk/imagelock.h"
#include "disk/imagelayout.h"
#include "disk/mediumfile.h"
#include "disk/proimage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The largest file that is read whole to be probed: no ATX, PRO or DCM image
// and no compressed image comes near it.
constexpr std::size_t wholeImageLimit = maxCompressedBytes;

// An open image file as the container kinds see it.
struct TImageSource {
    const char* path;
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
    // The file's first len bytes, or none when it is shorter.
    bool head(uchar* buf, unsigned len) const { return size >= len && read(0, buf, len); }
    // The whole file, read for a kind that keeps it in memory; false, with
    // *reason, when it is too large or cannot be read.
    bool whole(std::vector<uchar>& bytes, std::string* reason) const {
        if (size > wholeImageLimit) {
            *reason = "is too large (" + std::to_string(size) + " bytes) to be one";
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            if (!read(done, bytes.data() + done, piece)) {
                *reason = std::strerror(errno != 0 ? errno : EIO);
                return false;
            }
            done += piece;
        }
        return true;
    }
};

// One container kind: the device of the file when it is of this kind (the
// device then owns the descriptor, or keeps the bytes), else null; a file of the
// kind that cannot be read sets r.status (and r.reason) to say why.
using TContainerProbe = std::unique_ptr<TSectorDevice> (*)(TImageSource& src, TContainerOpen& r);

void damaged(TContainerOpen& r, const char* kind, const std::string& why) {
    r.status = TContainerOpen::Status::badHeader;
    r.reason = std::string(kind) + " that cannot be read: " + why;
}

// ATR and XFD share one layout module and one device: this probe takes the
// files with the ATR magic, the last one (xfd) the rest of whole sectors.
std::unique_ptr<TSectorDevice> imageFile(TImageSource& src, TContainerOpen& r, bool atr) {
    TImageGeometry geo;
    TImageKind kind = probeImage(
        [&src](std::uint64_t offset, uchar* buf, unsigned len) { return src.read(offset, buf, len); }, src.size, &geo);
    if (atr && kind == TImageKind::badAtr) {
        r.status = TContainerOpen::Status::badHeader;
        return nullptr;
    }
    if (kind != (atr ? TImageKind::atr : TImageKind::xfd)) {
        return nullptr;
    }
    auto dev = std::make_unique<TImageFile>(src.fd, src.readOnly, geo, atr ? "ATR" : "XFD");
    src.fd = -1;
    return dev;
}

std::unique_ptr<TSectorDevice> atr(TImageSource& src, TContainerOpen& r) {
    return imageFile(src, r, true);
}

std::unique_ptr<TSectorDevice> xfd(TImageSource& src, TContainerOpen& r) {
    return imageFile(src, r, false);
}

// ATX and PRO: the file parsed whole.
std::unique_ptr<TSectorDevice> protectedImage(TImageSource& src, TContainerOpen& r, const char* kind,
                                              TProtectedParse (*parse)(std::vector<uchar>)) {
    std::vector<uchar> bytes;
    std::string why;
    if (!src.whole(bytes, &why)) {
        damaged(r, kind, why);
        return nullptr;
    }
    TProtectedParse p = parse(std::move(bytes));
    if (p.image == nullptr) {
        damaged(r, kind, p.error);
        return nullptr;
    }
    r.warnings = std::move(p.warnings);
    return std::move(p.image);
}

std::unique_ptr<TSectorDevice> atx(TImageSource& src, TContainerOpen& r) {
    uchar sig[4];
    if (!src.head(sig, sizeof sig) || !isAtxImage(sig, sizeof sig)) return nullptr;
    return protectedImage(src, r, "an ATX image", &parseAtx);
}

std::unique_ptr<TSectorDevice> pro(TImageSource& src, TContainerOpen& r) {
    uchar header[proHeaderLen];
    if (!src.head(header, sizeof header) || !isProImage(header, static_cast<std::size_t>(src.size))) {
        return nullptr;
    }
    return protectedImage(src, r, "a PRO image", &parsePro);
}

// The bytes inside are asked as an uncompressed file's are, as ATR or XFD.
std::unique_ptr<TSectorDevice> gzip(TImageSource& src, TContainerOpen& r) {
    uchar sig[gzipMinimumSize];
    if (!src.head(sig, sizeof sig) || !isGzip(sig, sizeof sig)) return nullptr;
    TGzipFile file = loadGzipFile(src.path);
    if (!file.ok) {
        damaged(r, "a compressed image", file.error);
        return nullptr;
    }
    const std::vector<uchar>& inner = file.bytes;
    auto read = [&inner](std::uint64_t offset, uchar* buf, unsigned len) {
        if (offset > inner.size() || inner.size() - offset < len) return false;
        std::memcpy(buf, inner.data() + offset, len);
        return true;
    };
    TImageGeometry geo;
    TImageKind kind = probeImage(read, inner.size(), &geo);
    if (kind != TImageKind::atr && kind != TImageKind::xfd) {
        damaged(r, "a compressed image", kind == TImageKind::badAtr
                                               ? "the ATR image inside has a header that is not valid"
                                               : "the file inside is no ATR or XFD image");
        return nullptr;
    }
    r.warnings = file.warnings;
    std::unique_ptr<TGzipImage> image = TGzipImage::Open(std::move(file), kind == TImageKind::atr);
    if (image == nullptr) damaged(r, "a compressed image", "the image inside cannot be read");
    return image;
}

// Two bytes are a weak sign: the archive must decode. A damaged archive of a
// size of whole sectors is left to the XFD probe.
std::unique_ptr<TSectorDevice> dcmArchive(TImageSource& src, TContainerOpen& r) {
    uchar header[dcmMinimumSize];
    if (!src.head(header, sizeof header) || !isDcmArchive(header, sizeof header)) return nullptr;
    std::vector<uchar> bytes;
    std::string why;
    if (!src.whole(bytes, &why)) {
        damaged(r, "a DCM archive", why);
        return nullptr;
    }
    TDcmOpen open = openDcmFile(src.path, std::move(bytes), wholeImageLimit);
    if (open.device != nullptr) {
        r.warnings = std::move(open.warnings);
        return std::move(open.device);
    }
    const bool wholeSectors = src.size % shortSectorLen == 0 && src.size / shortSectorLen <= maxSectorNumber;
    if (!open.notDcm && !wholeSectors) damaged(r, "a DCM archive", open.error);
    return nullptr;
}

const TContainerProbe containers[] = {
    &atr, &atx, &gzip, &pro, &dcmArchive, &xfd,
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
    TImageSource src{path, fd, readOnly, static_cast<std::uint64_t>(st.st_size)};
    for (TContainerProbe probe : containers) {
        std::unique_ptr<TSectorDevice> dev = probe(src, result);
        if (dev != nullptr) {
            result.status = TContainerOpen::Status::opened;
            result.device = std::move(dev);
            break;
        }
        if (result.status != TContainerOpen::Status::notDiskImage) {
            result.warnings.clear();
            break;
        }
    }
    if (src.fd >= 0) close(src.fd);
    return result;
}
