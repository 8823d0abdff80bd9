#include "disk/gzimage.h"

#include "disk/imagelayout.h"
#include "disk/mediumfile.h"
#include "disk/memdev.h"
#include "disk/sidefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// A gzip member (RFC 1952): 1F 8B, the method (08, deflate), flags, time, extra
// flags, system, the optional fields the flags name, the deflate stream, then the
// CRC-32 and the length of the uncompressed data. Members may follow each other;
// their data are joined.

namespace {

constexpr uchar gzipMagic[] = {0x1F, 0x8B, 0x08};
constexpr std::size_t pieceLen = std::size_t{1} << 16;
// zlib's lengths are unsigned int; larger inputs are given in pieces.
constexpr std::size_t maxFeed = std::size_t{1} << 30;
// windowBits for a gzip wrapper around the largest window.
constexpr int gzipWindow = 15 + 16;
constexpr int memoryLevel = 8;

std::string zlibReason(const z_stream& zs, int ret) {
    if (zs.msg != nullptr) return zs.msg;
    return ret == Z_MEM_ERROR ? "out of memory" : "error " + std::to_string(ret);
}

// Gives zlib the next piece of the input once it has taken the last; used counts
// the bytes given so far.
void feed(z_stream& zs, const uchar* data, std::size_t size, std::size_t& used) {
    if (zs.avail_in != 0 || used == size) return;
    std::size_t n = std::min(size - used, maxFeed);
    zs.next_in = const_cast<uchar*>(data + used);
    zs.avail_in = static_cast<uInt>(n);
    used += n;
}

bool allZero(const uchar* p, std::size_t n) {
    return std::all_of(p, p + n, [](uchar b) { return b == 0; });
}

class Inflater {
public:
    Inflater() { ok_ = inflateInit2(&zs_, gzipWindow) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&zs_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    TGunzip run(const uchar* data, std::size_t size, std::size_t limit);

private:
    // The bytes after a member that ended: another member, padding or trailing data.
    bool nextMember(const uchar* rest, std::size_t n, TGunzip& r);

    z_stream zs_{};
    bool ok_;
};

bool Inflater::nextMember(const uchar* rest, std::size_t n, TGunzip& r) {
    if (n == 0 || allZero(rest, n)) return false;
    if (!isGzip(rest, n)) {
        r.warnings.push_back(std::to_string(n) + " bytes after the compressed data are ignored");
        return false;
    }
    inflateReset(&zs_);
    return true;
}

TGunzip Inflater::run(const uchar* data, std::size_t size, std::size_t limit) {
    TGunzip r;
    if (!ok_) {
        r.error = "the decompressor cannot start: out of memory";
        return r;
    }
    std::vector<uchar> piece(pieceLen);
    std::size_t used = 0;  // input given to zlib so far
    for (;;) {
        feed(zs_, data, size, used);
        zs_.next_out = piece.data();
        zs_.avail_out = static_cast<uInt>(piece.size());
        int ret = inflate(&zs_, Z_NO_FLUSH);
        std::size_t produced = piece.size() - zs_.avail_out;
        if (produced > limit - std::min(limit, r.bytes.size())) {
            r.bytes.clear();
            r.warnings.clear();
            r.error = "uncompresses to more than " + std::to_string(limit) +
                      " bytes, more than any disk image holds; not opened";
            return r;
        }
        r.bytes.insert(r.bytes.end(), piece.data(), piece.data() + produced);
        if (ret == Z_STREAM_END) {
            std::size_t left = zs_.avail_in + (size - used);
            if (!nextMember(data + size - left, left, r)) break;
            continue;
        }
        if (ret == Z_OK) continue;
        if (ret == Z_BUF_ERROR && zs_.avail_in == 0 && used == size) {
            r.error = "truncated: the compressed data end before the image does";
        } else {
            r.error = "the compressed data are damaged: " + zlibReason(zs_, ret);
        }
        r.bytes.clear();
        r.warnings.clear();
        return r;
    }
    r.ok = true;
    return r;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path leads to, links resolved, so that a link to an image stays a link
// and the image itself is replaced.
bool resolve(const char* path, std::string& out) {
    char* real = realpath(path, nullptr);
    if (real == nullptr) return false;
    out = real;
    std::free(real);
    return true;
}

}  // namespace

bool isGzip(const uchar* bytes, std::size_t size) {
    return size >= sizeof gzipMagic && std::memcmp(bytes, gzipMagic, sizeof gzipMagic) == 0;
}

TGunzip gunzipImage(const uchar* data, std::size_t size, std::size_t limit) {
    if (size == 0) {
        TGunzip r;
        r.error = "empty file, not a gzip file";
        return r;
    }
    if (!isGzip(data, size)) {
        TGunzip r;
        r.error = "not a gzip file: it does not begin with 1F 8B 08";
        return r;
    }
    return Inflater().run(data, size, limit);
}

bool gzipBytes(const uchar* data, std::size_t size, const std::function<bool(const uchar*, std::size_t)>& sink) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindow, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    std::vector<uchar> piece(pieceLen);
    std::size_t used = 0;
    bool ok = true;
    int ret = Z_OK;
    while (ok && ret != Z_STREAM_END) {
        feed(zs, data, size, used);
        zs.next_out = piece.data();
        zs.avail_out = static_cast<uInt>(piece.size());
        ret = deflate(&zs, used == size ? Z_FINISH : Z_NO_FLUSH);
        if (ret == Z_STREAM_ERROR) ok = false;
        std::size_t produced = piece.size() - zs.avail_out;
        if (ok && produced != 0) ok = sink(piece.data(), produced);
    }
    deflateEnd(&zs);
    return ok;
}

int writeGzipFile(const std::string& target, const uchar* data, std::size_t size) {
    TSideFile out(target, TSideFile::Permissions::keep);
    if (!out.ok()) return out.error();
    bool written = gzipBytes(data, size, [&out](const uchar* p, std::size_t n) { return out.write(p, n); });
    if (!written) return out.error() != 0 ? out.error() : ENOMEM;
    if (!out.commit()) return out.error();
    // The rename reaches the disk with the directory: the new file stays the
    // image after a power loss too.
    int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

TGzipFile loadGzipFile(const char* path) {
    TGzipFile f;
    if (!resolve(path, f.target)) {
        f.error = std::strerror(errno);
        return f;
    }
    int fd = openMediumFile(f.target.c_str(), O_CLOEXEC | O_NOCTTY | O_NONBLOCK, &f.readOnly);
    if (fd < 0) {
        f.error = std::strerror(errno);
        return f;
    }
    struct stat st;
    std::vector<uchar> packed;
    int err = fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) {
        f.error = "is not a regular file";
    } else if (err == 0 && static_cast<std::uint64_t>(st.st_size) > maxCompressedBytes) {
        f.error = "is too large (" + std::to_string(st.st_size) + " bytes) to be a compressed disk image";
    } else if (err == 0) {
        err = readWholeFile(fd, static_cast<std::size_t>(st.st_size), packed);
    }
    close(fd);
    if (err != 0) f.error = std::strerror(err);
    if (!f.error.empty()) return f;
    TGunzip g = gunzipImage(packed.data(), packed.size());
    if (!g.ok) {
        f.error = g.error;
        return f;
    }
    f.ok = true;
    f.bytes = std::move(g.bytes);
    f.warnings = std::move(g.warnings);
    // The new file is made beside the old one: without a writable directory no
    // write could ever be committed.
    if (access(directoryOf(f.target).c_str(), W_OK) != 0) f.readOnly = true;
    return f;
}

std::unique_ptr<TGzipImage> TGzipImage::Open(TGzipFile file, bool atr) {
    TImageGeometry geo;
    std::unique_ptr<TMemoryDevice> sectors =
        TMemoryDevice::FromImage(file.bytes.data(), file.bytes.size(), atr, &geo);
    if (sectors == nullptr) return nullptr;
    const bool readOnly = file.readOnly || geo.held < geo.sectors;
    return std::unique_ptr<TGzipImage>(
        new TGzipImage(std::move(file.bytes), std::move(sectors), geo, std::move(file.target), readOnly));
}

TGzipImage::TGzipImage(std::vector<uchar> image, std::unique_ptr<TMemoryDevice> sectorsValue,
                       const TImageGeometry& geometry, std::string targetValue, bool readOnlyValue)
    : bytes(std::move(image)),
      sectors(std::move(sectorsValue)),
      geo(geometry),
      target(std::move(targetValue)),
      readOnly(readOnlyValue) {}

TGzipImage::~TGzipImage() = default;

ushort TGzipImage::SectorCount() const {
    return static_cast<ushort>(geo.sectors);
}

ushort TGzipImage::HeldSectors() const {
    return sectors->SectorCount();
}

ushort TGzipImage::BytesPerSector() const {
    return sectors->BytesPerSector();
}

const char* TGzipImage::KindName() const {
    return geo.headLen != 0 ? "ATR.gz" : "XFD.gz";
}

int TGzipImage::ReadSector(ushort n, uchar* buf) {
    if (n > HeldSectors() && n <= SectorCount()) {
        std::memset(buf, 0, BytesPerSector());
        error = EIO;
        return 0;
    }
    if (sectors->ReadSector(n, buf)) return 1;
    error = sectors->LastError();
    return 0;
}

int TGzipImage::WriteSector(ushort n, const uchar* buf) {
    if (readOnly) {
        error = n == 0 || n > SectorCount() ? EINVAL : EROFS;
        return 0;
    }
    if (!sectors->WriteSector(n, buf)) {
        error = sectors->LastError();
        return 0;
    }
    // The sectors lie in the image's bytes where reading found them, in the
    // image's own layout.
    SectorPlace place = sectorPlace(n, geo);
    std::memcpy(bytes.data() + place.offset, buf, place.length);
    dirty = true;
    return 1;
}

int TGzipImage::Commit() {
    if (!dirty) return 1;
    if (readOnly) {
        error = EROFS;
        return 0;
    }
    int err = writeGzipFile(target, bytes.data(), bytes.size());
    if (err != 0) {
        error = err;
        return 0;
    }
    dirty = false;
    return 1;
}
