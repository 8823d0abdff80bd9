// What the ATX and PRO fuzz targets promise of a parsed image: an image or one
// line of reason, never both; a few one-line warnings; for every sector a status
// that agrees with what reading it gives and copies that can each be read; no
// write taken; and the disk layer on it (the directory listed, the checker run)
// meeting failed reads as failures.
#pragma once

#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/protimage.h"
#include "disk/report.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace protcheck {

// The warnings kept, and the one that counts the others.
constexpr std::size_t maxWarnings = 9;

inline void fail(const char* what) {
    std::fprintf(stderr, "protected image fuzz: %s\n", what);
    std::abort();
}

inline void checkLine(const std::string& s) {
    if (s.empty()) fail("an empty reason or warning");
    if (s.find('\n') != std::string::npos) fail("a reason or warning of more than one line");
}

inline void checkSectors(TProtectedImage& img) {
    if (img.BytesPerSector() != 128 && img.BytesPerSector() != 256) fail("a sector size other than 128 and 256");
    if (img.SectorCount() == 0) fail("an image without sectors");
    if (!img.IsReadOnly()) fail("a writable image");
    std::vector<uchar> buf(img.BytesPerSector());
    for (unsigned n = 1; n <= img.SectorCount(); ++n) {
        const ushort s = static_cast<ushort>(n);
        TSectorStatus st = img.SectorStatus(s);
        int read = img.ReadSector(s, buf.data());
        if ((read == 1) != (st.copies > 0 && st.Readable())) fail("a read that its status does not foretell");
        if (read == 0 && img.LastError() == 0) fail("a failed read without its error");
        if (st.copies == 0 && st.flags != SectorFlags::missing) fail("a sector without copies that is not missing");
        if (st.copies != 0 && img.ChosenCopy(s) >= st.copies) fail("a chosen copy beyond the copies");
        if (sectorStatusText(st).empty() != st.Plain()) fail("a status text that hides the status");
        for (unsigned k = 0; k <= st.copies; ++k) {
            unsigned flags = 0;
            int got = img.ReadCopy(s, k, buf.data(), &flags);
            bool hasData = k < st.copies && (flags & SectorFlags::missing) == 0;
            if ((got == 1) != hasData) fail("a copy that reads against its flags");
        }
    }
    if (img.WriteSector(1, buf.data()) != 0) fail("a write taken");
}

inline void checkParse(TProtectedParse& p) {
    if ((p.image == nullptr) == p.error.empty()) fail("an image with a reason, or neither");
    if (!p.error.empty()) checkLine(p.error);
    if (p.warnings.size() > maxWarnings) fail("warnings without bound");
    for (const std::string& w : p.warnings) checkLine(w);
    if (p.image == nullptr) return;
    checkSectors(*p.image);
    TAtariDisk disk(std::move(p.image), "fuzz");
    if (!disk) return;
    disk.ReadDir(0, 0);
    CheckFileSystem(disk);
}

// Every message is answered as a box closed with Esc, without a word on the screen.
inline void answerEveryMessage() {
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmCancel; });
}

}  // namespace protcheck
