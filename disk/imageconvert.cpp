/*
 * Turns an open disk into an image file whose kind follows from the extension of the output path.
 * A conversion first asks whether that kind can hold the disk's geometry, and a non-empty refused
 * ends it before a sector is read. DCM output is gathered in memory, encoded and then written
 * through a side file, while ATR and XFD go to WriteImageFile. A dry check makes the same geometry
 * test and reads the sectors, but writes nothing.
 */
#include "disk/imageconvert.h"

#include "disk/dcmimage.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "disk/sidefile.h"

#include <strings.h>

#include <cstring>

namespace {

// The comparison ignores case and wants at least one character before the extension: "A.XFD"
// matches ".xfd", a path of just ".xfd" does not.
bool endsWith(const std::string& path, const char* ext) {
    const std::size_t n = std::strlen(ext);
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

// Why the kind of path cannot hold the disk; "" when it can.
std::string refusalOf(TAtariDisk& disk, TOutputKind kind) {
    if (kind == TOutputKind::dcm) return dcmGeometryRefusal(disk.GetBPS(), disk.GetMaxSector());
    if (kind == TOutputKind::xfd && disk.GetBPS() != 128) {
        return "a disk of " + std::to_string(disk.GetBPS()) + "-byte sectors: XFD images hold sectors of 128 bytes";
    }
    return "";
}

// The sectors gathered in memory, then archived whole.
TImageConvert writeArchive(TAtariDisk& disk, const std::string& path, const std::function<void(ushort)>& progress) {
    TImageConvert r{{AtrWriteEnd::done, 0, 0}, refusalOf(disk, TOutputKind::dcm), {}};
    if (!r.refused.empty()) {
        return r;
    }
    const ushort last = disk.GetMaxSector();
    TMemoryDevice sectors(disk.GetBPS(), last);
    // The counter is wider than ushort because last may be 65535: a ushort would wrap to 0 and the
    // loop would not end.
    for (unsigned n = 1; n <= last; ++n) {
        if (!readForCopy(disk, static_cast<ushort>(n), true, r.written.losses)) {
            // Assigning the whole struct also drops the losses gathered from earlier sectors.
            r.written = {AtrWriteEnd::readFailed, static_cast<ushort>(n), 0};
            return r;
        }
        std::memcpy(sectors.Sector(static_cast<ushort>(n)), disk.GetSectCont(), disk.GetBPS());
        if (progress) progress(static_cast<ushort>(n));
    }
    // Encoding comes before the side file is opened, so a refusal here leaves path untouched.
    TDcmArchive archive = encodeDcmImage(sectors);
    if (!archive.ok) {
        r.refused = archive.error;
        r.written.losses.clear();
        return r;
    }
    r.warnings = std::move(archive.warnings);
    TSideFile out(path, TSideFile::Permissions::keep);
    if (!out.ok()) {
        r.written.end = AtrWriteEnd::cannotCreate;
        r.written.error = out.error();
    } else if (!out.write(archive.bytes.data(), archive.bytes.size()) || !out.commit()) {
        r.written.end = AtrWriteEnd::writeFailed;
        r.written.error = out.error();
    }
    return r;
}

}  // namespace

TOutputKind outputKindOf(const std::string& path) {
    if (endsWith(path, ".xfd")) return TOutputKind::xfd;
    if (endsWith(path, ".dcm")) return TOutputKind::dcm;
    // Any other ending, or none, gives ATR.
    return TOutputKind::atr;
}

const char* outputKindName(TOutputKind kind) {
    switch (kind) {
        case TOutputKind::atr: return "ATR";
        case TOutputKind::xfd: return "XFD";
        case TOutputKind::dcm: return "DCM";
    }
    return "";
}

TImageConvert convertDisk(TAtariDisk& disk, const std::string& path, const std::function<void(ushort)>& progress) {
    const TOutputKind kind = outputKindOf(path);
    if (kind == TOutputKind::dcm) {
        return writeArchive(disk, path, progress);
    }
    TImageConvert r{};  // value-initialised whole: an aggregate initialiser here meets a false warning of GCC 12
    r.written.end = AtrWriteEnd::done;
    r.refused = refusalOf(disk, kind);
    if (!r.refused.empty()) {
        return r;
    }
    TImageWriteOptions options;
    options.raw = kind == TOutputKind::xfd;
    options.carryStatus = true;
    r.written = WriteImageFile(disk, path, options, progress);
    return r;
}

TImageConvert checkConversion(TAtariDisk& disk, const std::string& path) {
    TImageConvert r{};
    r.written.end = AtrWriteEnd::done;
    r.refused = refusalOf(disk, outputKindOf(path));
    // The DCM encoder is not run here, so a refusal from encodeDcmImage shows only in convertDisk.
    for (unsigned n = 1; r.refused.empty() && n <= disk.GetMaxSector(); ++n) {
        if (!readForCopy(disk, static_cast<ushort>(n), true, r.written.losses)) {
            r.written = {AtrWriteEnd::readFailed, static_cast<ushort>(n), 0};
            break;
        }
    }
    return r;
}
