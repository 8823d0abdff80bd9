/*
 * Makes the disks that the write sequences start from and lists them by test name. Subjects()
 * gives the fixed list, and LoadSubject() turns an entry into a memory device by its kind: a
 * template read from the tree or generated in memory, a real image from the fixtures, or a volume
 * built here and copied sector by sector. When the tree, the fixtures folder or a file is absent,
 * the result is null with the reason in *missing, so that a test can skip. TreeTemplates() looks
 * at the tree itself, apart from the list, so that the two can be compared.
 */
#include "tests/model/subjects.h"

#include "disk/blankdisk.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace model {

namespace fs = std::filesystem;
using imgbuild::patternBytes;
using imgbuild::SpartaBuilder;

namespace {

// The length is tested first so that the pointer to the last four characters stays inside the
// string. A bare ".atr" does not count, while "A.ATR" does, as case is ignored.
bool endsWithAtr(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".atr") == 0;
}

// An unset variable gives an empty string, which LoadSubject() takes as no tree; a std::string
// must not be built from the null that getenv returns.
std::string treeDir() {
    const char* t = std::getenv("KORVAN_TREE");
    return t != nullptr ? t : "";
}

// Files in the main directory and in two levels of subdirectories, one of
// them empty, with a free slot and a deleted entry between the files.
imgbuild::DiskImage ownSparta(unsigned bps, unsigned sectors) {
    SpartaBuilder b(bps, sectors, "MODEL");
    const int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
    const int texts = b.addDir(SpartaBuilder::mainDir, "TEXTS", "DIR");
    const int deep = b.addDir(games, "DEEP");
    b.addDir(texts, "EMPTY");
    b.addFile(SpartaBuilder::mainDir, "README", "TXT", patternBytes(700, 1));
    b.addDeletedSlot(SpartaBuilder::mainDir, "GONE", "DAT");
    // 70 whole sectors and 5 bytes over: 8965 bytes at 128 bytes a sector, so the last of its 71
    // data sectors is nearly empty.
    b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(bps * 70 + 5, 2));
    b.addFile(games, "PACMAN", "COM", patternBytes(4000, 3));
    b.addFreeSlot(games);
    b.addFile(games, "EMPTY", "DAT", {});
    // Exactly three sectors of data, so this file ends on a sector boundary, unlike BIG.
    b.addFile(deep, "INNER", "BIN", patternBytes(bps * 3, 4));
    b.addFile(texts, "NOTE", "", patternBytes(10, 5));
    imgbuild::DiskImage img = b.build();
    img.sector(1)[7] = 0x80;  // as SpartaDOS writes it, so that volumes of every size are recognised
    return img;
}

// The same on MyDOS: a root with a deleted entry between files, directories
// two levels deep, one of them empty, and on disks of 16-bit links a file of
// the DOS 2 form beside them, as DOS 2.0 would have copied it there.
imgbuild::DiskImage ownMydos(unsigned bps, unsigned sectors) {
    using imgbuild::MydosBuilder;
    MydosBuilder b(bps, sectors);
    if (b.formatCode() >= 3) b.addFile(MydosBuilder::root, "OLD", "COM", patternBytes(900, 7), 0x42);
    const int games = b.addDir(MydosBuilder::root, "GAMES");
    const int texts = b.addDir(MydosBuilder::root, "TEXTS", "DIR");
    const int deep = b.addDir(games, "DEEP");
    b.addDir(texts, "EMPTY");
    b.addFile(MydosBuilder::root, "README", "TXT", patternBytes(700, 1));
    b.addDeleted(MydosBuilder::root, "GONE", "DAT", patternBytes(300, 6));
    b.addFile(MydosBuilder::root, "BIG", "DAT", patternBytes(bps * 70 + 5, 2));
    b.addFile(games, "PACMAN", "COM", patternBytes(4000, 3));
    b.addFile(games, "EMPTY", "DAT", {});
    b.addFile(deep, "INNER", "BIN", patternBytes(bps * 3, 4));
    b.addFile(texts, "NOTE", "", patternBytes(10, 5));
    return b.image();
}

// Our own volumes by name: "BPSxSECTORS" SpartaDOS, "mydos-BPSxSECTORS" MyDOS.
std::unique_ptr<TMemoryDevice> ownVolume(const std::string& name) {
    // rfind from position 0 matches only at the start, so this is a prefix test.
    const bool mydos = name.rfind("mydos-", 0) == 0;
    const std::string geometry = mydos ? name.substr(6) : name;
    // stoul stops at the first character that is no digit, so "128x720" gives 128 here and 720
    // after the 'x'. The name must hold both numbers, or the result is wrong or stoul throws.
    const unsigned bps = static_cast<unsigned>(std::stoul(geometry));
    const unsigned sectors = static_cast<unsigned>(std::stoul(geometry.substr(geometry.find('x') + 1)));
    const imgbuild::DiskImage img = mydos ? ownMydos(bps, sectors) : ownSparta(bps, sectors);
    auto dev = std::make_unique<TMemoryDevice>(static_cast<ushort>(img.bps()), static_cast<ushort>(img.sectors()));
    // Sectors are numbered from 1. The counter is wider than ushort, so it can pass the last
    // sector even when that is 65535.
    for (unsigned n = 1; n <= img.sectors(); ++n) {
        std::copy(img.sector(n), img.sector(n) + img.bps(), dev->Sector(static_cast<ushort>(n)));
    }
    return dev;
}

// Null is returned with *missing set, both for a file that gives no bytes and for bytes that make
// no device. An empty file is therefore reported as missing too.
std::unique_ptr<TMemoryDevice> fromFile(const std::string& path, std::string* missing) {
    imgbuild::Bytes bytes = imgbuild::readFileBytes(path);
    if (bytes.empty()) {
        *missing = path + " is missing";
        return nullptr;
    }
    auto dev = TMemoryDevice::FromImage(bytes.data(), bytes.size(), endsWithAtr(path));
    if (dev == nullptr) {
        *missing = path + " is no image";
    }
    return dev;
}

}  // namespace

// Built once and kept for the whole run, so references to it stay valid. The names become
// GoogleTest parameter names, so they must be unique and hold only letters, digits and
// underscores. What file means depends on the kind: a name in TEMPLATE, a name in the fixtures, or
// the geometry that ownVolume() parses. Template names are compared exactly with the directory
// listing, so their spelling and case matter.
const std::vector<Subject>& Subjects() {
    using K = Subject::Kind;
    static const std::vector<Subject> all = {
        {"TemplateDos2Sd", K::Template, "DOS2SD.ATR"},        {"TemplateDos2Dd", K::Template, "DOS2DD.ATR"},
        {"TemplateDos25Ed", K::Template, "DOS25ED.ATR"},      {"TemplateMyDosSd", K::Template, "MYDOSSD.ATR"},
        {"TemplateMyDosDd", K::Template, "MYDOSDD.ATR"},      {"TemplateMyDosHd", K::Template, "MYDOSHD.ATR"},
        {"TemplateSpartaSd", K::Template, "SPARTASD.ATR"},
        {"TemplateSpartaDd", K::Template, "SPARTADD.ATR"},    {"TemplateSpartaHd", K::Template, "SPARTAHD.ATR"},
        {"TemplateSdx720", K::Template, "SDX720.ATR"},        {"TemplateSdx512", K::Template, "SDX512.ATR"},
        {"RealDosSd", K::Real, "dos_sd_test1.atr"},           {"RealDosEd", K::Real, "dos_ed_test1.atr"},
        {"RealDosDd", K::Real, "dos_dd_test1.atr"},           {"RealSpartaSd", K::Real, "sd_sd_test1.atr"},
        {"RealDos25Master", K::Real, "dos25_master.atr"},     {"RealMyDosDirs", K::Real, "mydos_dirs.atr"},
        {"RealMyDos1040", K::Real, "mydos_1040.atr"},         {"RealMyDos3132", K::Real, "mydos_3132.atr"},
        {"OwnSpartaSdWithSubdirectories", K::Own, "128x720"}, {"OwnSpartaDdWithSubdirectories", K::Own, "256x1440"},
        {"OwnMyDosSdWithSubdirectories", K::Own, "mydos-128x720"},
        {"OwnMyDosEdWithSubdirectories", K::Own, "mydos-128x1040"},
        {"OwnMyDosDdWithSubdirectories", K::Own, "mydos-256x1440"},
    };
    return all;
}

void PrintTo(const Subject& s, std::ostream* os) {
    *os << s.name;
}

std::vector<std::string> TreeTemplates() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code given, a directory that cannot be opened yields an end iterator instead
    // of an exception, and the list stays empty.
    for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "TEMPLATE", ec)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() && endsWithAtr(n)) names.push_back(n);
    }
    // Returns before the generated templates are added, so that an empty result still tells the
    // caller that there is no tree.
    if (names.empty()) return names;
    // The templates made when chosen belong to the tree as well.
    for (const TBlankFormat& f : blankFormats()) {
        if (!f.shipped) names.emplace_back(f.templateName);
    }
    // Directory order is unspecified; the caller compares this list with a sorted one.
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<TMemoryDevice> LoadSubject(const Subject& s, std::string* missing) {
    switch (s.kind) {
        case Subject::Kind::Template:
            // Tested before the generated templates as well, though they need no file, so that
            // without a tree every template subject skips alike.
            if (treeDir().empty()) {
                *missing = "KORVAN_TREE (the runnable tree) is not set";
                return nullptr;
            }
            // A template that is not shipped has no file to read, so its image is written into a
            // vector and loaded from there.
            if (const TBlankFormat* f = findBlankTemplate(s.file); f != nullptr && !f->shipped) {
                std::vector<uchar> made;
                writeBlankImage(*f, [&](const uchar* data, std::size_t n) {
                    made.insert(made.end(), data, data + n);
                    return true;
                });
                return TMemoryDevice::FromImage(made.data(), made.size(), true);
            }
            return fromFile(treeDir() + "/TEMPLATE/" + s.file, missing);
        case Subject::Kind::Real:
            if (!kvtest::haveSharedFixtures()) {
                *missing = "the real fixtures folder " + kvtest::sharedFixturesDir() + " is missing";
                return nullptr;
            }
            return fromFile(kvtest::sharedFixture(s.file), missing);
        case Subject::Kind::Own: break;
    }
    // Our own volumes need nothing from outside and so never cause a skip.
    return ownVolume(s.file);
}

}  // namespace model
