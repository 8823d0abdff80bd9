// The SpartaDOS checker: consistent volumes give no finding, and each kind of
// damage is named in plain words, in subdirectories too.
#include "disk/repair.h"
#include "disk/spartalayout.h"
#include "messages.h"
#include "spartadisk.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace imgbuild;
using namespace spartatest;

namespace {

using Findings = std::vector<std::string>;

TEST(SpartaChecker, ConsistentVolumesGiveNoFinding) {
    struct Case {
        const char* what;
        std::function<SpartaBuilder()> build;
    } cases[] = {
        {"an empty 720-sector volume of 128-byte sectors", [] { return SpartaBuilder(128, 720); }},
        {"files, a deleted entry and a free slot",
         [] {
             // EMPTY is added after the deleted entry and the free slot, so a walk that stopped at
             // either would miss it. It has no data at all, which must also pass as consistent.
             SpartaBuilder b(256, 720);
             b.addFile(SpartaBuilder::mainDir, "A", "COM", patternBytes(600));
             b.addDeletedSlot(SpartaBuilder::mainDir, "OLD", "");
             b.addFreeSlot(SpartaBuilder::mainDir);
             b.addFile(SpartaBuilder::mainDir, "EMPTY", "", Bytes());
             return b;
         }},
        {"nested subdirectories",
         [] {
             // PAC lies two directories deep. Its 9000 bytes take 71 sectors of 128, more than the
             // 62 that one map lists, so a chain of two maps is checked there too.
             SpartaBuilder b(128, 1040);
             int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
             int old = b.addDir(games, "OLD");
             b.addFile(old, "PAC", "COM", patternBytes(9000));
             b.addFile(games, "MS", "COM", patternBytes(100));
             return b;
         }},
        {"a bitmap of two sectors and a file across both",
         [] {
             // One bitmap sector of 128 bytes holds 1024 bits, so 2000 sectors need two. The 1500
             // data sectors of BIG cannot fit within the first 1024.
             SpartaBuilder b(128, 2000);
             b.addFile(SpartaBuilder::mainDir, "BIG", "", patternBytes(1500 * 128));
             return b;
         }},
        {"a volume that is full to its last sector",
         [] {
             SpartaBuilder b(128, 100);
             unsigned room = b.freeSectors() - 1;  // building takes one for the directory
             // The file's maps come out of the same room as its data, one map for up to 62 data
             // sectors. The loop lowers data until both fit: a room of 90 gives 88 data sectors
             // and 2 maps. A room of 64 would leave a sector over, since 63 data sectors need a
             // second map, so check this when changing the volume's size.
             unsigned data = room;
             while (data + (data + 61) / 62 > room) --data;
             b.addFile(SpartaBuilder::mainDir, "ALL", "", patternBytes(data * 128));
             return b;
         }},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        // The first build() makes the row's builder, the second turns it into an image.
        SpartaDisk d = openSparta(c.build().build());
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
    }
}

// The volume of every row: A (5 sectors) and B (2 maps) in the main
// directory, PAC in the subdirectory GAMES; 128-byte sectors, 720 of them.
struct Damaged {
    SpartaBuilder b{128, 720};
    int a, bigB, pac, games;
    // The order of these calls fixes the slots in the main directory: A is 0, B.DAT is 1, GAMES is
    // 2. Tests below write into the entries by offset and depend on it. B.DAT's 10000 bytes take
    // 79 data sectors, hence its two maps; PAC's 700 bytes take 6.
    Damaged() {
        a = b.addFile(SpartaBuilder::mainDir, "A", "", patternBytes(600));
        bigB = b.addFile(SpartaBuilder::mainDir, "B", "DAT", patternBytes(10000));
        games = b.addDir(SpartaBuilder::mainDir, "GAMES");
        pac = b.addFile(games, "PAC", "", patternBytes(700));
    }
};

std::string str(unsigned n) {
    return std::to_string(n);
}

// The damages of the checker's table, each on a Damaged volume, with the
// findings each gives.
struct SpartaDamage {
    const char* what;
    // Damages the built image and gives the findings expected; the volume's
    // builder may be changed first.
    std::function<Findings(Damaged& v, DiskImage& img)> damage;
    // For damage made through the builder, such as a wrong entry length, which has to be set
    // before build() produces the image. Rows that leave it out get this function that does
    // nothing.
    std::function<void(Damaged& v)> beforeBuilding = [](Damaged&) {};
};

// Rows that flip bits in the bitmap change the boot sector's free count by the same number.
// Otherwise the checker would also report that the two disagree, and the exact list of findings
// would not match.
std::vector<SpartaDamage> spartaDamages() {
    return {
        {"a sector that two files share",
         [](Damaged& v, DiskImage& img) {
             unsigned shared = v.b.fileChain(v.a).data[2];
             unsigned own = v.b.fileChain(v.bigB).data[0];
             // A map starts with two links of two bytes, so offset 4 is its first data entry.
             // B.DAT now begins with the third data sector of A.
             img.setLe16(v.b.fileChain(v.bigB).maps[0], 4, shared);
             // Nothing refers to B.DAT's former first sector any more. Left in use, it would give
             // a second finding, as a sector that belongs to nothing.
             v.b.setFree(img, own, true);
             img.setLe16(1, sparta::bootFreeOfs, img.le16(1, sparta::bootFreeOfs) + 1);
             return Findings{"Sector " + str(shared) + " belongs to A and to B.DAT"};
         }},
        {"a map chain that loops",
         [](Damaged& v, DiskImage& img) {
             const SpartaBuilder::Chain& c = v.b.fileChain(v.bigB);
             // The first two bytes of a map link to the next one. The second map of B.DAT is its
             // last, and now leads back to the first. Both maps still list their data, so no
             // sector is left without an owner.
             img.setLe16(c.maps[1], 0, c.maps[0]);
             return Findings{"The sector maps of B.DAT come round to sector " + str(c.maps[0]) + " again"};
         }},
        {"a free count that the bitmap does not give",
         [](Damaged&, DiskImage& img) {
             unsigned count = img.le16(1, sparta::bootFreeOfs);
             img.setLe16(1, sparta::bootFreeOfs, count + 3);
             return Findings{"The boot sector counts " + str(count + 3) + " free sectors; the bitmap marks " +
                             str(count) + " free"};
         }},
        {"sectors of a file marked free",
         [](Damaged& v, DiskImage& img) {
             const SpartaBuilder::Chain& c = v.b.fileChain(v.a);
             v.b.setFree(img, c.data[1], true);
             v.b.setFree(img, c.data[2], true);
             img.setLe16(1, sparta::bootFreeOfs, img.le16(1, sparta::bootFreeOfs) + 2);
             // The two sectors are expected as one run, so this row relies on the builder placing
             // A's data in consecutive sectors.
             return Findings{"Sectors " + str(c.data[1]) + " to " + str(c.data[2]) + " of A are marked free"};
         }},
        {"a free sector marked in use",
         [](Damaged& v, DiskImage& img) {
             v.b.setFree(img, 700, false);
             img.setLe16(1, sparta::bootFreeOfs, img.le16(1, sparta::bootFreeOfs) - 1);
             return Findings{"Sector 700 is marked in use but belongs to nothing"};
         }},
        {"a map entry outside the volume",
         [](Damaged& v, DiskImage& img) {
             const SpartaBuilder::Chain& c = v.b.fileChain(v.a);
             // Offset 6 is the second data entry, 4 + 2 * 1. The sector it named stays in use in
             // the bitmap, hence the second finding.
             img.setLe16(c.maps[0], 6, 5000);
             return Findings{"The sector map of A lists sector 5000, outside the disk",
                             "Sector " + str(c.data[1]) + " is marked in use but belongs to nothing"};
         }},
        {"a length longer than the map",
         [](Damaged&, DiskImage&) {
             // 728 bytes are 5 full sectors of 128 and 88 bytes more, so 6 are needed, while the
             // map was built for 600 bytes and lists 5.
             return Findings{"The length of A, 728 bytes, needs 6 data sectors; its sector maps list 5"};
         },
         [](Damaged& v) { v.b.setEntryLength(v.a, 600 + 128); }},
        {"a map with a gap",
         [](Damaged& v, DiskImage& img) {
             const SpartaBuilder::Chain& c = v.b.fileChain(v.a);
             // Zero stands for an absent data sector. The finding counts from 1, so data[1] is its
             // data sector 2.
             img.setLe16(c.maps[0], 6, 0);
             v.b.setFree(img, c.data[1], true);
             img.setLe16(1, sparta::bootFreeOfs, img.le16(1, sparta::bootFreeOfs) + 1);
             return Findings{"The sector maps of A leave data sector 2 empty before others"};
         }},
        {"a damaged file in a subdirectory",
         [](Damaged&, DiskImage&) {
             // 2000 bytes need 16 sectors of 128. The name is given with its path, which shows
             // that the walk went into GAMES.
             return Findings{"The length of GAMES>PAC, 2000 bytes, needs 16 data sectors; its sector maps list 6"};
         },
         [](Damaged& v) { v.b.setEntryLength(v.pac, 2000); }},
        {"an entry that names a map outside the volume",
         [](Damaged& v, DiskImage& img) {
             // Slot 0 of the main directory is A's entry.
             unsigned dirData = img.le16(v.b.dirMap(SpartaBuilder::mainDir), 4);
             // Entries are 23 bytes long and the directory's own header takes the first 23, so
             // slot 0 starts at 23. The map number follows the status byte.
             img.setLe16(dirData, 23 + 1, 9999);
             const SpartaBuilder::Chain& c = v.b.fileChain(v.a);
             // With its map unreachable, A loses the map and its 5 data sectors together. They
             // form one run because the builder puts the map just before the data.
             return Findings{"The entry of A names sector map 9999, outside the disk",
                             "Sectors " + str(c.maps[0]) + " to " + str(c.data.back()) +
                                 " are marked in use but belong to nothing"};
         }},
    };
}

TEST(SpartaChecker, EachDamageIsNamed) {
    for (const SpartaDamage& c : spartaDamages()) {
        ScriptedMessages msgs;
        Damaged v;
        c.beforeBuilding(v);
        DiskImage img = v.b.build();
        // The damage runs after build(), since it needs the finished image and the sectors the
        // builder gave each file. It must also come before the volume is opened.
        Findings expected = c.damage(v, img);
        SpartaDisk d = openSparta(img);
        EXPECT_EQ(CheckSpartaFileSystem(*d), expected) << c.what;
    }
}

// The repair of each damage of the table: what it mends is gone, nothing is
// found that was not before, and every file reads as it did. A volume whose
// directories the writer cannot all walk is refused whole, unchanged (none of
// the table's today).
TEST(SpartaChecker, EachDamageIsMendedOrLeftAndNoFileChanges) {
    // Code and text are joined so that findings can be compared as a set, whatever their order
    // before and after the repair.
    auto texts = [](const std::vector<TFinding>& fs) {
        std::set<std::string> out;
        for (const TFinding& f : fs) out.insert(f.code + ": " + f.text);
        return out;
    };
    // The main directory's files as copy-out reads them, listed afresh.
    auto read = [](TAtariDisk& disk) {
        std::vector<Bytes> out;
        disk.ReadDir(0, 0);
        for (const char* name : {"A", "B.DAT"}) {
            const TFile* f = entryNamed(disk, name);
            int result = 0;
            // A file that is not listed counts as empty bytes, which keeps the positions in step.
            // The result of the copy is not checked, since a damaged file may not read whole; what
            // matters is that it reads the same afterwards.
            out.push_back(f != nullptr ? copyOut(disk, *f, &result) : Bytes());
        }
        return out;
    };
    std::size_t repaired = 0;
    for (const SpartaDamage& c : spartaDamages()) {
        ScriptedMessages msgs;
        Damaged v;
        c.beforeBuilding(v);
        DiskImage img = v.b.build();
        c.damage(v, img);
        SpartaDisk d = openSparta(img);
        const std::set<std::string> before = texts(d->CheckVolume());
        const std::vector<Bytes> files = read(*d);
        const Bytes medium = mediumBytes(*d.dev);
        TRepair r;
        if (!d->RepairDisk(false, r)) {
            EXPECT_EQ(mediumBytes(*d.dev), medium) << c.what << ": " << r.why;
            continue;
        }
        for (const std::string& left : texts(d->CheckVolume())) {
            // A finding may remain only if it was there before the repair and its code, the part
            // before the first colon, is not one that the repair mends.
            EXPECT_EQ(before.count(left), 1u) << c.what << ": " << left;
            EXPECT_FALSE(mendedByRepair(left.substr(0, left.find(':')))) << c.what << ": " << left;
        }
        EXPECT_EQ(read(*d), files) << c.what;
        ++repaired;
    }
    // A refused volume passes its own check above and is skipped, so this is what catches a row
    // that stops being repaired. A row meant to be refused would need this count changed.
    EXPECT_EQ(repaired, spartaDamages().size());
}

// A subdirectory whose entry names its own parent ends the walk, with the
// sharing named and the parts cut off found in use.
TEST(SpartaChecker, ADirectoryThatNamesItsParentEndsTheWalk) {
    ScriptedMessages msgs;
    Damaged v;
    DiskImage img = v.b.build();
    unsigned dirData = img.le16(v.b.dirMap(SpartaBuilder::mainDir), 4);
    unsigned mainMap = v.b.dirMap(SpartaBuilder::mainDir);
    // 3 * 23 skips the header and slots 0 and 1. GAMES now leads to the map of the main directory,
    // which cuts off its own sectors and PAC.
    img.setLe16(dirData, 3 * 23 + 1, mainMap);  // slot 2: GAMES
    SpartaDisk d = openSparta(img);
    Findings found = CheckSpartaFileSystem(*d);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], "Sector " + str(mainMap) + " belongs to the main directory and to the directory GAMES");
    for (std::size_t i = 1; i < found.size(); ++i) {
        // The text stops at "belong" so that it matches the wording for one sector and for a run.
        EXPECT_NE(found[i].find(" marked in use but belong"), std::string::npos) << found[i];
    }
}

TEST(SpartaChecker, TheCurrentSectorAndAnUnwrittenEditStayAsTheyWere) {
    ScriptedMessages msgs;
    Damaged v;
    SpartaDisk d = openSparta(v.b.build());
    ASSERT_EQ(d->ReadSect(10), 1);
    // The byte is changed in the sector buffer and not written, so a check that read sectors
    // through that buffer without restoring it would lose the edit.
    d->setSectByte(3, 0xA5);
    Bytes buffer(d->GetSectCont(), d->GetSectCont() + d->GetBPS());
    std::vector<std::string> listed = listedNames(*d);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    EXPECT_EQ(d->GetCurSector(), 10);
    EXPECT_EQ(Bytes(d->GetSectCont(), d->GetSectCont() + d->GetBPS()), buffer);
    EXPECT_EQ(listedNames(*d), listed);
    EXPECT_EQ(CheckFileSystem(*d), Findings{}) << "the entry for both file systems";
}

} // namespace
